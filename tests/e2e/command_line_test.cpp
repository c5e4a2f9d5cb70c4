// The program's command line as people know it from other tools: --version, an unknown command named,
// usage errors with exit code 2 and run-time errors with 1 (docs/commands.md), ranges in plain numbers,
// options checked before a scene loads, serve's key folder removed however it ends, and the demo's clip
// maker answering --help.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/client_run.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace {

using e2etest::InOrder;
using e2etest::Joined;
using e2etest::RunClient;

// A real scene of the demo, so that in the usage cases only the option under test can be at fault,
// not a missing scene.
const std::string kStartScene = std::string(CLIENT_SOURCE_DIR) + "/content/demo/start.scene.json";

// rfind with position 0 can match only at the start of a line, so this is a prefix test that
// doesn't search the rest. No lines at all gives false.
bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& start) {
  for (const auto& line : lines)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

TEST(CommandLine, VersionNamesTheClientLuaAndTheLibraries) {
  e2etest::ClientRun run = RunClient({"--version"});
  EXPECT_EQ(run.code, 0);
  // Stops the test here when nothing was printed, since lines[0] below would read past the end of
  // an empty vector.
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines[0], "client 0.1.0");
  // The prefixes end at or before the part of a version that changes with updates: "Lua 5.4."
  // accepts any 5.4 release, "libcurl " any version.
  for (const char* library : {"Lua 5.4.", "OpenSSL 3.", "libcurl ", "SQLite 3.", "libzip ", "libsndfile-",
                              "nlohmann-json 3.", "spdlog ", "CLI11 2."})
    EXPECT_TRUE(HasLineStartingWith(run.lines, library)) << library << "\n" << Joined(run.lines);
}

TEST(CommandLine, AnUnknownCommandIsNamedWithAPointerToHelp) {
  e2etest::ClientRun run = RunClient({"fly", "--scene", "x"});
  EXPECT_EQ(run.code, 2);
  // The whole output is compared, so one extra line, such as a usage text, fails the test.
  EXPECT_EQ(run.lines,
            std::vector<std::string>{"client: 'fly' is not a command; 'client --help' lists them"});
  e2etest::ClientRun none = RunClient({});
  EXPECT_EQ(none.code, 2);
}

// Usage errors: exit code 2, a line that says what is allowed, and nothing loaded or made.
TEST(CommandLine, UsageErrorsExitTwoBeforeAnythingRuns) {
  // One folder serves all cases. The paths "data" and "f" in it are only named, never created
  // here, so their absence after the loop shows that no case wrote to them.
  testsupport::TempDir dir;
  const std::string data = (dir / "data").string();
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"run", "--scene", kStartScene, "--frames", "0"},
       "--frames: 0 is out of range; allowed: 1 to 1000000000"},
      {{"run", "--scene", kStartScene, "--frames", "many"},
       "--frames: many is not a whole number; allowed: 1 to 1000000000"},
      {{"run", "--scene", kStartScene, "--render", (dir / "f").string(), "--render-every", "0"},
       "--render-every: 0 is out of range; allowed: 1 to 1000000000"},
      {{"run", "--scene", kStartScene, "--data-dir", data, "--render", (dir / "f").string(), "--render-size",
        "0x10"},
       "[error] --render-size 0x10 is out of range; allowed: 1 to 8192 pixels a side"},
      {{"run", "--frames", "3"}, "--scene is required"},
      {{"run", "--scene", kStartScene, "--fast"}, "The following argument was not expected: --fast"},
      {{"serve", "--seconds", "-1"}, "--seconds: -1 is out of range; allowed: 0 to 86400"},
      {{"serve", "--login-port", "70000"}, "--login-port: 70000 is out of range; allowed: 0 to 65535"},
      {{"path", "map.txt", "--walk", "plain 0 0 1 0", "--fps", "0"},
       "--fps: 0 is out of range; allowed: 1 to 1000"},
      {{"pack", "--out", data}, "--content is required"},
  };
  for (const Case& c : cases) {
    e2etest::ClientRun run = RunClient(c.args);
    EXPECT_EQ(run.code, 2) << Joined(c.args) << Joined(run.lines);
    EXPECT_TRUE(InOrder(run.lines, {c.line})) << Joined(c.args) << Joined(run.lines);
    // The exit code alone wouldn't show when the option was checked; a scene line in the output
    // would mean that loading came first.
    EXPECT_FALSE(HasLineStartingWith(run.lines, "[info] scene ")) << Joined(c.args) << Joined(run.lines);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
  EXPECT_FALSE(std::filesystem::exists(data));
}

// Run-time errors: exit code 1, and a file that cannot be opened is named with the reason.
TEST(CommandLine, RunTimeErrorsExitOneAndNameThePathAndTheReason) {
  testsupport::TempDir dir;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a client looks at it.
  std::ofstream(dir / "plain.txt") << "not a folder";
  // Never created. "plain.txt" does exist but isn't a folder, so the two pack cases tell a wrong
  // kind of path from an absent one.
  const std::string missing = (dir / "none.json").string();
  const std::string plain = (dir / "plain.txt").string();
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"run", "--scene", missing, "--data-dir", (dir / "data").string()},
       "[error] Scene file " + missing + " not read: cannot open the file: No such file or directory"},
      {{"pack", "--content", plain, "--out", (dir / "out").string()},
       "pack: --content " + plain + " is not a folder"},
      {{"pack", "--content", missing, "--out", (dir / "out").string()},
       "pack: content folder " + missing + " does not exist"},
      {{"path", missing}, "path: " + missing + " cannot open the file: No such file or directory"},
  };
  for (const Case& c : cases) {
    e2etest::ClientRun run = RunClient(c.args);
    EXPECT_EQ(run.code, 1) << Joined(c.args) << Joined(run.lines);
    EXPECT_TRUE(InOrder(run.lines, {c.line})) << Joined(c.args) << Joined(run.lines);
  }
}

// The private key serve generated lies in a folder of its own, which goes with it: at the end of
// --seconds, and on SIGTERM.
TEST(CommandLine, ServeRemovesItsKeyFolderHoweverItEnds) {
  // The first pass lets serve end by itself after one second; the second gives --seconds 0 and
  // ends it with Terminate().
  for (const bool terminate : {false, true}) {
    testsupport::RunningProgram serve(CLIENT_PROGRAM, {"serve", "--seconds", terminate ? "0" : "1"},
                                      {.timeLimit = std::chrono::seconds(30)});
    ASSERT_TRUE(serve.Started());
    std::string keyFile;
    const std::string marker = ", private key ";
    // keyFile is tested first, so no line is read once the path is known. An empty line also ends
    // the loop, and the assertion below then fails.
    for (std::string line; keyFile.empty() && !(line = serve.Line()).empty();) {
      if (auto at = line.find(marker);
          line.rfind("serve: account service", 0) == 0 && at != std::string::npos)
        keyFile = line.substr(at + marker.size());
    }
    // An empty path has an empty parent, which doesn't exist, so the removal check below would
    // pass without proving anything.
    ASSERT_FALSE(keyFile.empty());
    const std::filesystem::path folder = std::filesystem::path(keyFile).parent_path();
    // Checked while serve should still be running: only a key that was there can show by its
    // absence that it was removed.
    EXPECT_TRUE(std::filesystem::is_regular_file(keyFile));
    if (terminate) serve.Terminate();
    // The folder may be looked for only after the process has ended, as removal is part of its
    // shutdown.
    const testsupport::ProgramResult end = serve.Wait();
    EXPECT_EQ(end.code, 0) << (terminate ? "SIGTERM" : "--seconds");
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
  }
}

TEST(CommandLine, TheClipMakerAnswersHelpInsteadOfMakingAFolder) {
  testsupport::TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  // The child programs inherit this empty working directory, so a folder made from a relative name
  // would show up in it.
  std::filesystem::current_path(dir.Path());
  const testsupport::ProgramResult help = testsupport::RunProgram(DEMO_CLIPS_PROGRAM, {"--help"});
  // An option in the place of FOLDER must be refused with 2, not taken as the name of a folder to
  // make.
  const testsupport::ProgramResult option = testsupport::RunProgram(DEMO_CLIPS_PROGRAM, {"--out"});
  // Restored before the checks and before dir is destroyed, so later tests don't run in a deleted
  // directory.
  std::filesystem::current_path(before);
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("usage: make_clips FOLDER\n", 0), 0u) << help.out;
  EXPECT_EQ(option.code, 2);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace

// `run --watch` on the real program with a copy of the demo's content: saving the main script starts the
// scene again in the same process, and the edited script's new line shows; a scene that ended waits for
// the next change. The time from the save to the new line is printed (the test only checks that it
// comes, within a generous limit).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "support/program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Slurp(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Reads lines until one equals `wanted`; false when the output ended or the time limit passed first.
bool WaitForLine(testsupport::RunningProgram& program, const std::string& wanted, std::string& seen) {
  for (std::string line; !(line = program.Line()).empty();) {
    seen += line + "\n";
    if (line == wanted) return true;
  }
  return false;
}

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = Slurp(file);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::trunc) << text;
}

TEST(WatchRun, ASavedScriptRunsAgainWithoutANewProcess) {
  testsupport::TempDir dir;
  const fs::path demo = dir / "demo";
  fs::copy(fs::path(CLIENT_SOURCE_DIR) / "content" / "demo", demo, fs::copy_options::recursive);
  const fs::path main = demo / "scripts" / "Main.lua.txt";
  testsupport::RunningProgram client(CLIENT_PROGRAM,
                                     {"run", "--watch", "--scene", (demo / "start.scene.json").string(),
                                      "--data-dir", (dir / "data").string(), "--set", "accountPort=1",
                                      "--frames", "200"},
                                     {.mergeErrors = true, .timeLimit = std::chrono::seconds(90)});
  ASSERT_TRUE(client.Started());
  std::string seen;
  ASSERT_TRUE(WaitForLine(client, "[info] main script: awake", seen)) << seen;

  Replace(main, "Debug.Log('main script: awake')", "Debug.Log('main script: awake, edited')");
  const auto saved = Clock::now();
  ASSERT_TRUE(WaitForLine(client, "[info] main script: awake, edited", seen)) << seen;
  const double seconds = std::chrono::duration<double>(Clock::now() - saved).count();
  std::cout << "watch: from the save to the new line: " << seconds << " s\n";
  EXPECT_NE(seen.find("[info] watch: scripts/Main.lua.txt changed; the scene starts again"),
            std::string::npos)
      << seen;

  // Once more, after the scene ended by itself (here at its --frames).
  ASSERT_TRUE(
      WaitForLine(client, "[info] watch: the scene ended; waiting for a change under " + demo.string(), seen))
      << seen;
  Replace(main, "main script: awake, edited", "main script: awake, edited twice");
  ASSERT_TRUE(WaitForLine(client, "[info] main script: awake, edited twice", seen)) << seen;

  client.Terminate();
  const testsupport::ProgramResult end = client.Wait();
  EXPECT_EQ(end.code, 0) << seen << end.out;
}

}  // namespace

#include "app/content_watch.h"

namespace {

// The scripts --watch reads from the content folder instead of the archives: the pack description maps
// the cache's entry names to files; anything it does not map, or a name leaving the folder, falls through.
TEST(WatchRun, ScriptsAreReadFromTheContentFolderAsThePackDescriptionMapsThem) {
  testsupport::TempDir content;
  fs::create_directories(content / "scripts" / "game" / "ui");
  fs::create_directories(content / "base");
  std::ofstream(content / "scripts" / "game" / "Start.lua.txt") << "return 'start'";
  std::ofstream(content / "scripts" / "game" / "ui" / "Login.lua.txt") << "return 'login'";
  std::ofstream(content / "base" / "main.lua.txt") << "return 'main'";
  std::ofstream(content / "pack.json") << R"({"archives": [{"name": "lua/game.ab", "folder": "scripts/game"},
                                                       {"name": "lua/base.ab", "folder": "base"}],
    "scenes": {"LuaScript": {"Game": "lua/game.ab", "LuaScript": "lua/base.ab"}},
    "scripts": ["Game", {"bundle": "LuaScript", "bare": true}]})";
  const auto scripts = app::ContentScripts(content.Path());
  ASSERT_TRUE(scripts);
  EXPECT_EQ(scripts("Game/Start.lua.txt"), std::optional<std::string>("return 'start'"));
  EXPECT_EQ(scripts("Game/ui/Login.lua.txt"), std::optional<std::string>("return 'login'"));
  EXPECT_EQ(scripts("main.lua.txt"), std::optional<std::string>("return 'main'"));
  EXPECT_EQ(scripts("Game/Missing.lua.txt"), std::nullopt);
  EXPECT_EQ(scripts("Other/Start.lua.txt"), std::nullopt);
  EXPECT_EQ(scripts("Game/../../pack.json"), std::nullopt);

  testsupport::TempDir bare;
  EXPECT_FALSE(app::ContentScripts(bare.Path()));  // no description: the archives alone
}

TEST(WatchRun, TheWatchSeesNewChangedAndRemovedFiles) {
  testsupport::TempDir content;
  std::ofstream(content / "a.lua") << "x = 1";
  std::ofstream(content / "picture.png") << "not watched";
  app::ContentWatch watch(content.Path());
  std::string which;
  EXPECT_FALSE(watch.Changed(which));
  std::ofstream(content / "picture.png") << "still not watched, longer";
  EXPECT_FALSE(watch.Changed(which));
  std::ofstream(content / "a.lua") << "x = 22";
  EXPECT_TRUE(watch.Changed(which));
  EXPECT_EQ(which, "a.lua");
  fs::create_directories(content / "ui");
  std::ofstream(content / "ui" / "w.template.json") << "{}";
  EXPECT_TRUE(watch.Changed(which));
  EXPECT_EQ(which, "ui/w.template.json");
  fs::remove(content / "a.lua");
  EXPECT_TRUE(watch.Changed(which));
  EXPECT_EQ(which, "a.lua");
  EXPECT_FALSE(watch.Changed(which));
}

}  // namespace

// The demo's own script tests (content/demo/tests) through `client test`, against the substitute servers
// and nginx serving the packed server copy: they pass as shipped; a copy of the demo whose main script is
// broken fails them naming the script's file and line, and fails `client run --strict` with exit code 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devserver/content_server.h"
#include "e2e/client_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using e2etest::InOrder;
using e2etest::Joined;
using e2etest::RunClient;

const fs::path kDemo = fs::path(CLIENT_SOURCE_DIR) / "content" / "demo";
// The packed server copy of the demo, beside the program in the build folder.
const fs::path kServerRoot =
    fs::path(CLIENT_PROGRAM).parent_path().parent_path() / "demo" / "server" / "AssetBundles" / "Android";

std::string ContentServerMissing() {
  testsupport::TempDir root;
  devserver::ContentServer probe;
  if (probe.Start(root.Path(), "Android")) return "";
  return probe.Error();
}

std::vector<std::string> DemoTests(const fs::path& demo) {
  return {"test", (demo / "tests").string(), "--var", "demo_root=" + kServerRoot.string()};
}

TEST(DemoScripts, TheDemosOwnTestsPass) {
  if (const std::string missing = ContentServerMissing(); !missing.empty()) GTEST_SKIP() << missing;
  e2etest::ClientRun run = RunClient(DemoTests(kDemo));
  EXPECT_EQ(run.code, 0) << Joined(run.lines);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "10 passed, 0 failed") << Joined(run.lines);
}

TEST(DemoScripts, ABrokenCopyFailsTheTestsAndTheStrictRunNamingTheLine) {
  if (const std::string missing = ContentServerMissing(); !missing.empty()) GTEST_SKIP() << missing;
  testsupport::TempDir dir;
  const fs::path copy = dir / "demo";
  fs::copy(kDemo, copy, fs::copy_options::recursive);
  // The main script's start() fails at its first line.
  std::stringstream text;
  text << std::ifstream(copy / "scripts" / "Main.lua.txt").rdbuf();
  std::string script = text.str();
  const std::string start = "function start()\n";
  const std::size_t at = script.find(start);
  ASSERT_NE(at, std::string::npos);
  script.insert(at + start.size(), "  local broken = nil + 1\n");
  const int line = static_cast<int>(std::count(script.begin(), script.begin() + at, '\n')) + 2;
  std::ofstream(copy / "scripts" / "Main.lua.txt") << script;
  const std::string place = "scripts/Main.lua.txt:" + std::to_string(line) + ": ";

  e2etest::ClientRun tests = RunClient(DemoTests(copy));
  EXPECT_EQ(tests.code, 1) << Joined(tests.lines);
  bool named = false;
  for (const std::string& l : tests.lines)
    named |= l.rfind("        ", 0) == 0 &&
             l.find(place + "attempt to perform arithmetic on a nil value") != std::string::npos;
  EXPECT_TRUE(named) << place << "\n" << Joined(tests.lines);

  e2etest::ClientRun strict = RunClient({"run", "--strict", "--scene", (copy / "start.scene.json").string(),
                                         "--frames", "10", "--data-dir", (dir / "data").string()});
  EXPECT_EQ(strict.code, 3) << Joined(strict.lines);
  EXPECT_TRUE(
      InOrder(strict.lines, {"[error] strict run: 1 fault during the run",
                             "[error]   error: " + place + "attempt to perform arithmetic on a nil value"}))
      << Joined(strict.lines);
}

}  // namespace

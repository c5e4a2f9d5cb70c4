// `run --strict` on the real program: a fault of the content (a script error, an unknown component type,
// a missing script) makes the exit code 3 after a normal teardown, and the run ends with a summary naming
// the first faults by file and line. Without --strict the same content runs on and exits 0.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/client_run.h"
#include "support/temp_dir.h"

namespace {

using e2etest::ClientRun;
using e2etest::InOrder;
using e2etest::Joined;

// A scene of the bus and a main script, plus `extra` objects (JSON, each with a leading comma).
std::string Scene(const std::string& mainScript, const std::string& extra = "") {
  // `mainScript` goes into the JSON without escaping, so it must hold no quotes or backslashes.
  // `extra` lands directly behind the Main object, inside the array.
  return R"({ "objects": [
    { "name": "Bus", "components": [ { "type": "MsgCenter" } ] },
    { "name": "Main", "components": [ { "type": "LuaInterface", "fields": { "luaScript": ")" +
         mainScript + R"(" } } ] })" + extra + "\n] }";
}

// The script is written as main.lua whatever the scene names, which is how the missing script case
// works: its scene asks for none.lua, which is not there.
ClientRun RunScene(const std::string& scene, const std::string& script, bool strict) {
  testsupport::TempDir dir;
  std::ofstream(dir / "scene.json") << scene;
  std::ofstream(dir / "main.lua") << script;
  // The frame count decides the number of faults: an `update` that fails in each of the 4 frames
  // gives 4 faults.
  std::vector<std::string> args = {"run", "--scene",    (dir / "scene.json").string(), "--frames",
                                   "4",   "--data-dir", (dir / "data").string()};
  if (strict) args.push_back("--strict");
  return e2etest::RunClient(args);
}

// This script raises no fault of its own, so the single fault of a case that uses it comes from
// the scene.
const char kQuiet[] = "function update() end\n";

TEST(StrictRun, EveryKindOfFaultEndsWithCodeThreeAndASummary) {
  // `summary` holds the lines expected between the frame count and the exit code. A failing
  // `update` is listed once per frame, even with the same text, so the assert case has four equal
  // lines. A script that does not compile, a missing script and an unknown type are met once,
  // while loading, and give one fault.
  struct Case {
    const char* what;
    std::string scene, script;
    std::vector<std::string> summary;
  } cases[] = {
      {"failed assert",
       Scene("main.lua"),
       "function update()\n  assert(false, 'hp below zero')\nend\n",
       {"[error] strict run: 4 faults during the run", "[error]   error: main.lua:2: hp below zero",
        "[error]   error: main.lua:2: hp below zero", "[error]   error: main.lua:2: hp below zero",
        "[error]   error: main.lua:2: hp below zero"}},
      {"syntax error",
       Scene("main.lua"),
       "function update(\n",
       {"[error] strict run: 1 fault during the run",
        "[error]   error: main.lua:2: <name> or '...' expected near <eof>"}},
      {"missing script",
       Scene("none.lua"),
       kQuiet,
       {"[error] strict run: 1 fault during the run",
        "[error]   missing script: LuaInterface on 'Main': no luaScript to run"}},
      {"unknown type",
       Scene("main.lua", R"(, { "name": "Hud", "components": [ { "type": "Txet" } ] })"),
       kQuiet,
       {"[error] strict run: 1 fault during the run",
        "[error]   unknown type: Cannot add component 'Txet' to 'Hud': unknown component type"}},
  };
  for (const Case& c : cases) {
    ClientRun strict = RunScene(c.scene, c.script, true);
    EXPECT_EQ(strict.code, 3) << c.what << "\n" << Joined(strict.lines);
    // All 4 frames must run before the summary: a fault changes the exit code but does not cut the
    // run short.
    std::vector<std::string> wanted = {"[info] ran 4 frames at 40 fps"};
    wanted.insert(wanted.end(), c.summary.begin(), c.summary.end());
    wanted.push_back("[info] exit code 3");
    EXPECT_TRUE(InOrder(strict.lines, wanted)) << c.what << "\n" << Joined(strict.lines);

    // The same content without the flag shows that the code 3 comes from --strict and not from the
    // fault itself.
    ClientRun relaxed = RunScene(c.scene, c.script, false);
    EXPECT_EQ(relaxed.code, 0) << c.what << "\n" << Joined(relaxed.lines);
    EXPECT_TRUE(InOrder(relaxed.lines, {"[info] ran 4 frames at 40 fps"})) << c.what;
  }
}

TEST(StrictRun, TheSummaryNamesTheFirstFiveAndCountsTheRest) {
  // Four faults stay under the limit of five, so the last one, frame 4, is still named. The frame
  // number in the message makes each fault distinct.
  ClientRun run = RunScene(
      Scene("main.lua"), "local n = 0\nfunction update()\n  n = n + 1\n  error('frame ' .. n)\nend\n", true);
  EXPECT_EQ(run.code, 3);
  EXPECT_TRUE(
      InOrder(run.lines, {"[error] strict run: 4 faults during the run",
                          "[error]   error: main.lua:4: frame 1", "[error]   error: main.lua:4: frame 4"}))
      << Joined(run.lines);

  testsupport::TempDir dir;
  std::ofstream(dir / "scene.json") << Scene("main.lua");
  std::ofstream(dir / "main.lua")
      << "local n = 0\nfunction update()\n  n = n + 1\n  error('frame ' .. n)\nend\n";
  // `RunScene` is fixed at 4 frames, so this run is started by hand with 9. The summary names
  // frames 1 to 5, and 9 - 5 = 4 remain for the "and 4 more" line.
  ClientRun many = e2etest::RunClient({"run", "--scene", (dir / "scene.json").string(), "--frames", "9",
                                       "--data-dir", (dir / "data").string(), "--strict"});
  EXPECT_EQ(many.code, 3);
  EXPECT_TRUE(InOrder(
      many.lines, {"[error] strict run: 9 faults during the run", "[error]   error: main.lua:4: frame 1",
                   "[error]   error: main.lua:4: frame 5", "[error]   ... and 4 more", "[info] exit code 3"}))
      << Joined(many.lines);
}

TEST(StrictRun, AScriptThatQuitsCleanlyKeepsItsCode) {
  // The script quits in its first update without a fault, so strict mode must neither replace the
  // code 0 nor print a summary.
  ClientRun run = RunScene(Scene("main.lua"), "function update() Application.Quit(0) end\n", true);
  EXPECT_EQ(run.code, 0) << Joined(run.lines);
  for (const auto& line : run.lines)
    EXPECT_EQ(line.find("strict run"), std::string::npos) << line;
}

}  // namespace

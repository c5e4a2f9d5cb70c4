// Scripts ending the real program: Application.Quit and os.exit end the frame loop in order (the
// script's ondestroy runs, the log is complete) and the program exits with their code; a script that
// runs out of its memory budget or its time fails its step and the program goes on to quit normally;
// SIGTERM and SIGINT end the program even while a script loops without end.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/client_run.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace {

// The scene names its script only as "main.lua", so each test writes a file of that name beside
// scene.json; renaming one side alone would leave the LuaInterface without its script.
const char kScene[] = R"({
  "objects": [
    { "name": "Bus", "components": [ { "type": "MsgCenter" } ] },
    { "name": "Main", "components": [ { "type": "LuaInterface", "fields": { "luaScript": "main.lua" } } ] }
  ]
})";

// The main script: `onFrame(n)` runs in the update of frame n.
std::string MainScript(const std::string& onFrame) {
  return "local frames = 0\n"
         "function onFrame(n)\n" +
         onFrame +
         "\nend\n"
         "function update() frames = frames + 1 onFrame(frames) end\n"
         "function ondestroy() Debug.Log('main script: ondestroy after ' .. frames .. ' frames') end\n";
}

using e2etest::ClientRun;
using e2etest::InOrder;
using e2etest::Joined;

ClientRun RunScene(const std::string& script, const std::vector<std::string>& extra = {}) {
  testsupport::TempDir dir;
  // The stream is a temporary that is destroyed at the end of the statement, so the file is
  // flushed and closed before the client starts and reads it.
  std::ofstream(dir / "scene.json") << kScene;
  std::ofstream(dir / "main.lua") << script;
  // Twenty frames is only a ceiling. The scripts that quit do so in frame 3, so a quit that was
  // ignored would show up as a wrong frame count instead of a run without end.
  std::vector<std::string> args = {"run", "--scene",    (dir / "scene.json").string(), "--frames",
                                   "20",  "--data-dir", (dir / "data").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return e2etest::RunClient(args);
}

std::vector<std::string> Errors(const std::vector<std::string>& lines) {
  std::vector<std::string> errors;
  // `rfind` with position 0 can match only at the start of a line, so a line that merely quotes
  // "[error]" further on is not counted. The errors keep the order of the output.
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(errors),
               [](const std::string& line) { return line.rfind("[error]", 0) == 0; });
  return errors;
}

TEST(ScriptQuit, TheRunEndsInOrderWithTheCodeTheScriptGave) {
  // `quit` is Lua source put into the script as it stands, and `code` is the exit code it must
  // lead to. The forms without a number are covered too: `Application.Quit()` means 0 and
  // `os.exit(false)` means 1.
  struct Case {
    const char* quit;
    int code;
  } cases[] = {
      {"Application.Quit(3)", 3}, {"Application.Quit()", 0}, {"os.exit(false)", 1}, {"os.exit(9)", 9}};
  for (const Case& c : cases) {
    ClientRun run = RunScene(MainScript(std::string("if n == 3 then ") + c.quit + " end"));
    EXPECT_EQ(run.code, c.code) << c.quit << "\n" << Joined(run.lines);
    // The quit is logged first, then the frame count once the loop has ended, then ondestroy
    // during the teardown. The frame that quits counts as run, hence 3 frames and not 2. `InOrder`
    // lets other lines stand between these.
    std::vector<std::string> wanted = {"[info] application quit, exit code " + std::to_string(c.code),
                                       "[info] ran 3 frames at 40 fps",
                                       "[info] main script: ondestroy after 3 frames"};
    // The closing exit code line is expected only for a code other than 0; for
    // `Application.Quit()` its presence is not checked either way.
    if (c.code != 0) wanted.push_back("[info] exit code " + std::to_string(c.code));
    EXPECT_TRUE(InOrder(run.lines, wanted)) << c.quit << "\n" << Joined(run.lines);
    // Ending the script from inside its update must not be reported as a script error, so no error
    // line at all is accepted.
    EXPECT_EQ(Errors(run.lines), std::vector<std::string>{}) << c.quit;
  }
}

TEST(ScriptQuit, AScriptOutOfMemoryFailsItsStepAndTheRunGoesOn) {
  // Frame 1 stores strings of a little over 4 KiB, so 8 MiB is used up after about 2000 of them at
  // the latest. The error leaves `onFrame` before `hoard = nil`, and as `hoard` is a global, the
  // strings stay reachable until frame 2 clears it. Frame 3 then quits with 4, which shows that
  // the script still works after the failure.
  ClientRun run = RunScene(MainScript("if n == 1 then\n"
                                      "  hoard = {}\n"
                                      "  while true do hoard[#hoard + 1] = ('x'):rep(4096) .. #hoard end\n"
                                      "end\n"
                                      "hoard = nil\n"
                                      "if n == 3 then Application.Quit(4) end"),
                           {"--set", "scriptMemoryMiB=8"});
  EXPECT_EQ(run.code, 4) << Joined(run.lines);
  EXPECT_TRUE(InOrder(run.lines, {"[info] setting scriptMemoryMiB: 8", "[info] application quit, exit code 4",
                                  "[info] ran 3 frames at 40 fps",
                                  "[info] main script: ondestroy after 3 frames", "[info] exit code 4"}))
      << Joined(run.lines);
  std::vector<std::string> errors = Errors(run.lines);
  // Only frame 1 may fail; a second error would mean that the memory did not become usable again.
  // The check is an ASSERT because the next line reads `errors[0]`.
  ASSERT_EQ(errors.size(), 1u) << Joined(run.lines);
  EXPECT_NE(errors[0].find("not enough memory"), std::string::npos) << errors[0];
}

TEST(ScriptQuit, TheMemoryBudgetSettingIsChecked) {
  // 0 lies just below the accepted range of 1 to 1048576. The script does nothing, so the exit
  // code 2 can only come from the refused setting.
  ClientRun run = RunScene(MainScript(""), {"--set", "scriptMemoryMiB=0"});
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(
      InOrder(run.lines, {"[error] settings: scriptMemoryMiB: a size in MiB from 1 to 1048576 is expected"}))
      << Joined(run.lines);
}

TEST(ScriptQuit, AScriptPastItsTimeLimitFailsItsStepAndTheRunGoesOn) {
  ClientRun run = RunScene(MainScript("if n == 1 then while true do end end\n"
                                      "if n == 3 then Application.Quit(5) end"),
                           {"--set", "scriptCallSeconds=1"});
  EXPECT_EQ(run.code, 5) << Joined(run.lines);
  EXPECT_TRUE(InOrder(run.lines, {"[info] setting scriptCallSeconds: 1",
                                  "[info] application quit, exit code 5", "[info] ran 3 frames at 40 fps",
                                  "[info] main script: ondestroy after 3 frames", "[info] exit code 5"}))
      << Joined(run.lines);
  std::vector<std::string> errors = Errors(run.lines);
  ASSERT_EQ(errors.size(), 1u) << Joined(run.lines);
  EXPECT_NE(errors[0].find("main.lua:3: script call ran past its time limit of 1 s"), std::string::npos)
      << errors[0];
}

// The script loops in start, with the default limit of 10 s; the signal ends the run within a second or
// two, in order.
TEST(ScriptQuit, AStopSignalEndsTheRunWhileAScriptLoops) {
  for (bool interrupt : {false, true}) {
    SCOPED_TRACE(interrupt ? "SIGINT" : "SIGTERM");
    testsupport::TempDir dir;
    std::ofstream(dir / "scene.json") << kScene;
    std::ofstream(dir / "main.lua") << "function start()\n"
                                       "  Debug.Log('main script: looping')\n"
                                       "  while true do end\n"
                                       "end\n"
                                       "function ondestroy() Debug.Log('main script: ondestroy') end\n";
    // The time limit of 8 s is shorter than the script's own 10 s, so the script limit cannot end
    // the loop first and pass for the work of the signal. `mergeErrors` puts the error lines into
    // the same output as the log.
    testsupport::RunningProgram client(
        CLIENT_PROGRAM,
        {"run", "--scene", (dir / "scene.json").string(), "--data-dir", (dir / "data").string()},
        {.mergeErrors = true, .timeLimit = std::chrono::seconds(8)});
    std::vector<std::string> lines;
    // The signal must wait for this line: sent earlier, it could arrive while the client is still
    // starting, before the script loops. An empty line means that the output ended or the time ran
    // out, and the check after the loop then fails.
    for (std::string line = client.Line(); !line.empty(); line = client.Line()) {
      lines.push_back(line);
      if (line == "[info] main script: looping") break;
    }
    // `back()` on an empty vector is undefined, so the case without output is compared as an empty
    // string.
    ASSERT_EQ(lines.empty() ? "" : lines.back(), "[info] main script: looping") << Joined(lines);
    const auto signalled = std::chrono::steady_clock::now();
    interrupt ? client.Interrupt() : client.Terminate();
    testsupport::ProgramResult result = client.Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
    EXPECT_FALSE(result.timedOut);
    // A stop by signal counts as a normal end, so the code is 0 even though the interrupted call
    // leaves an error line.
    EXPECT_EQ(result.code, 0) << result.out;
    std::vector<std::string> rest = result.OutLines();
    EXPECT_TRUE(InOrder(rest, {"[info] main script: ondestroy"})) << result.out;
    std::vector<std::string> errors = Errors(rest);
    // The one error is the interrupted `start`; ondestroy runs after the stop was asked for and
    // must not be interrupted as well.
    ASSERT_EQ(errors.size(), 1u) << result.out;
    EXPECT_NE(errors[0].find("main.lua:3: script call interrupted: the client is stopping"),
              std::string::npos)
        << errors[0];
  }
}

}  // namespace

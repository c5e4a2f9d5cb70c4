// The `run` command of the real program on the demo's start scene: the bus comes up in order with the
// engine settings in force, then the frames run and the program exits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/client_run.h"
#include "support/temp_dir.h"

namespace {

using e2etest::InOrder;
using e2etest::Joined;
using e2etest::RunClient;

// Starts the client on the demo scene and judges it by its exit code and log lines, with InOrder
// checking the sequence where start-up order matters. Code 0 stands for a finished run or the help
// text, 1 for a scene that is missing, and 2 for refused settings or input. Data folders and input
// files are temporary, so the demo content is only read.
const std::string kStartScene = std::string(CLIENT_SOURCE_DIR) + "/content/demo/start.scene.json";

TEST(RunCommand, StartSceneBringsTheBusUpInOrderAndRunsTheFrames) {
  testsupport::TempDir data;
  e2etest::ClientRun r =
      RunClient({"run", "--scene", kStartScene, "--frames", "3", "--data-dir", data.String()});
  EXPECT_EQ(r.code, 0) << Joined(r.lines);
  // The order is the point of this check: the engine settings are reported after GameManager and
  // before NetManager, and the main script wakes only once the bus is ready. The 40 fps of the
  // last line agrees with targetFrameRate=40.
  EXPECT_TRUE(InOrder(
      r.lines, {"[info] setting dataDir: " + data.String(), "[info] MsgCenter ready",
                "[info] Lua environment created", "[info] UIManager ready", "[info] AssetManager ready",
                "[info] AudioManager ready", "[info] GameManager ready",
                "[info] engine settings in force: runInBackground=true targetFrameRate=40 "
                "sleepTimeout=-1",
                "[info] NetManager ready", "[info] LuaManager ready", "[info] bus ready",
                "[info] main script: awake", "[info] main script: start", "[info] ran 3 frames at 40 fps"}))
      << Joined(r.lines);
  // rfind with position 0 matches only at the start of the line, so the text "[error]" further
  // inside a message is no failure.
  for (const auto& line : r.lines)
    EXPECT_EQ(line.rfind("[error]", 0), std::string::npos) << line;
}

TEST(RunCommand, RefusedSettingsOrAMissingSceneEndTheRun) {
  testsupport::TempDir data;
  // The scene is valid here, so the refusal can only come from the port value "x".
  e2etest::ClientRun bad =
      RunClient({"run", "--scene", kStartScene, "--data-dir", data.String(), "--set", "accountPort=x"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_TRUE(InOrder(bad.lines, {"[error] settings: accountPort: an integer is expected"}))
      << Joined(bad.lines);

  e2etest::ClientRun missing =
      RunClient({"run", "--scene", data.String() + "/none.json", "--data-dir", data.String()});
  // A missing scene gives 1, not the 2 of refused settings, so a caller can tell the two apart.
  EXPECT_EQ(missing.code, 1);

  e2etest::ClientRun help = RunClient({"run", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(std::any_of(help.lines.begin(), help.lines.end(),
                          [](const std::string& l) { return l.find("--scene") != std::string::npos; }));
}

TEST(RunCommand, SettingsNamingAFifoEndTheRunAtOnce) {
  testsupport::TempDir data;
  // No writer ever opens this FIFO: reading it as a file would wait for ever.
  const std::string fifo = data.String() + "/settings.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // RunProgram is called directly because this run needs a time limit. Merging the error stream
  // into the output lets OutLines return the refusal whichever stream it was written to.
  const testsupport::ProgramResult run =
      testsupport::RunProgram(CLIENT_PROGRAM, {"run", "--scene", kStartScene, "--settings", fifo},
                              {.mergeErrors = true, .timeLimit = std::chrono::seconds(20)});
  // Checked apart from the exit code, so that a run that hung on the FIFO is reported as such.
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.code, 2);
  const auto lines = run.OutLines();
  EXPECT_TRUE(InOrder(lines, {"[error] settings file " + fifo + " is a FIFO, not a regular file"}))
      << Joined(lines);
}

}  // namespace

TEST(RunCommand, ABadInputFileIsRefusedBeforeTheSceneLoads) {
  testsupport::TempDir dir;
  std::ofstream(dir / "input.jsonl")
      << "# presses\n{\"frame\": 5, \"type\": \"back\"}\n{\"frame\": 4, \"type\": \"back\"}\n";
  e2etest::ClientRun r = RunClient({"run", "--scene", kStartScene, "--frames", "3", "--data-dir",
                                    (dir / "data").string(), "--input", (dir / "input.jsonl").string()});
  EXPECT_EQ(r.code, 2) << Joined(r.lines);
  EXPECT_TRUE(InOrder(r.lines, {"[error] --input " + (dir / "input.jsonl").string() +
                                ": line 3: frame 4 comes after frame 5"}))
      << Joined(r.lines);
  // "MsgCenter ready" is the first ready line of a normal start, so its absence shows that the
  // input file was refused before the bus came up.
  EXPECT_EQ(Joined(r.lines).find("MsgCenter ready"), std::string::npos) << "nothing of the scene was built";
}

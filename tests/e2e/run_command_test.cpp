// The `run` command of the real program on the demo's start scene: the bus comes up in order with the
// engine settings in force, then the frames run and the program exits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct Result {
  int code = -1;
  std::vector<std::string> lines;  // standard output and error, one entry a line
};

Result RunClient(const std::vector<std::string>& args) {
  testsupport::TempDir dir;
  const std::string outPath = (dir / "out.txt").string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(CLIENT_PROGRAM)};
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(CLIENT_PROGRAM, argv.data());
    _exit(127);
  }
  Result result;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(outPath);
  for (std::string line; std::getline(in, line);)
    result.lines.push_back(line);
  return result;
}

// True when `wanted` appear in `lines` in this order (other lines may come between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const std::string& w : wanted) {
    at = std::find(at, lines.end(), w);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines)
    text += l + "\n";
  return text;
}

const std::string kStartScene = std::string(CLIENT_SOURCE_DIR) + "/content/demo/start.scene.json";

TEST(RunCommand, StartSceneBringsTheBusUpInOrderAndRunsTheFrames) {
  testsupport::TempDir data;
  Result r = RunClient({"run", "--scene", kStartScene, "--frames", "3", "--data-dir", data.String()});
  EXPECT_EQ(r.code, 0) << Joined(r.lines);
  EXPECT_TRUE(
      InOrder(r.lines, {"[info] setting dataDir: " + data.String(), "[info] MsgCenter ready",
                        "[info] Lua environment created", "[info] UIManager ready",
                        "[info] AssetManager ready", "[info] AudioManager ready", "[info] GameManager ready",
                        "[info] engine settings in force: runInBackground=true targetFrameRate=40 "
                        "sleepTimeout=-1",
                        "[info] NetManager ready", "[info] LuaManager ready", "[info] bus ready",
                        "[info] main script: awake", "[info] main script: start",
                        "[info] ran 3 frames at 40 fps"}))
      << Joined(r.lines);
  for (const auto& line : r.lines)
    EXPECT_EQ(line.rfind("[error]", 0), std::string::npos) << line;
}

TEST(RunCommand, RefusedSettingsOrAMissingSceneEndTheRun) {
  testsupport::TempDir data;
  Result bad =
      RunClient({"run", "--scene", kStartScene, "--data-dir", data.String(), "--set", "accountPort=x"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_TRUE(InOrder(bad.lines, {"[error] settings: accountPort: an integer is expected"}))
      << Joined(bad.lines);

  Result missing = RunClient({"run", "--scene", data.String() + "/none.json", "--data-dir", data.String()});
  EXPECT_EQ(missing.code, 1);

  Result help = RunClient({"run", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(std::any_of(help.lines.begin(), help.lines.end(),
                          [](const std::string& l) { return l.find("--scene") != std::string::npos; }));
}

}  // namespace

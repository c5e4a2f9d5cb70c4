// The real program in a real window on a virtual X display (Xvfb): a click from xdotool on the Start
// button moves the scene on (seen in a screenshot of the window and in the log), closing the window as
// a window manager does ends the run with exit code 0, and the input file recorded meanwhile, replayed
// headless, gives the same log lines and the same last picture, byte for byte.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "render/canvas.h"
#include "render/png.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;
using windowtest::kWindowRunSanitizers;
using windowtest::VirtualDisplay;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A title screen with a red Start button in the middle; pressing it shows a green panel instead.
const char* kScene = R"({"objects": [
  {"name": "Bus", "components": [{"type": "MsgCenter"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}], "children": [
    {"name": "Start", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [200, 80]}},
      {"type": "Image", "fields": {"color": [0.9, 0.1, 0.1, 1]}},
      {"type": "Button"}]},
    {"name": "Next", "active": false, "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40]}},
      {"type": "Image", "fields": {"color": [0.1, 0.8, 0.2, 1]}}]}]},
  {"name": "Main", "components": [{"type": "LuaBehaviour", "fields": {"luaScript": "main.lua.txt"}}]}]})";

const char* kScript = R"(
local start = GameObject.Find('Canvas/Start')
start:GetComponent('Button').onClick:AddListener(function()
  Debug.Log('title: Start pressed in frame ' .. Time.frameCount .. ' at game time ' .. Time.time)
  start:SetActive(false)
  GameObject.Find('Canvas'):FindChild('Next'):SetActive(true)
end)
Application.onPause:AddListener(function(paused) Debug.Log(paused and 'paused' or 'resumed') end)
Application.onBack:AddListener(function() Debug.Log('back key') end)
)";

// The log lines both runs must share: all but those about the window, the input file and the pictures'
// folder, which differ between a window run and its replay by design, and the sound file's name.
std::vector<std::string> SharedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (line.starts_with("[info] window:") || line.starts_with("[warning] window:") ||
        line.starts_with("[info] input") || line.starts_with("[info] render:") ||
        line.starts_with("[info] setting"))
      continue;
    if (line.starts_with("[info] audio out "))
      kept.push_back("[info] audio out" + line.substr(line.rfind(':')));
    else
      kept.push_back(line);
  }
  return kept;
}

std::filesystem::path LastPicture(const std::filesystem::path& folder) {
  std::filesystem::path last;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (last.empty() || entry.path().filename() > last.filename()) last = entry.path();
  return last;
}

TEST(WindowRunTest, AClickOnStartMovesOnClosingEndsTheRunAndTheRecordingReplaysHeadless) {
  if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/xdotool"))
    GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup.sh installs them)";
  VirtualDisplay display;
  ASSERT_TRUE(display.Up()) << "Xvfb did not come up";
  testsupport::TempDir dir;
  WriteFile(dir / "scene.json", kScene);
  WriteFile(dir / "main.lua.txt", kScript);
  const std::string record = (dir / "recorded.jsonl").string();
  std::vector<std::string> common = {"run",
                                     "--scene",
                                     (dir / "scene.json").string(),
                                     "--data-dir",
                                     (dir / "data").string(),
                                     "--render-size",
                                     "400x300",
                                     "--render-every",
                                     "100000"};

  // SDL's silent audio device: the window run plays its mix as it would through a sound card.
  std::vector<std::string> windowArgs = {"DISPLAY=" + display.Name(), kWindowRunSanitizers,
                                         "SDL_AUDIODRIVER=dummy", CLIENT_PROGRAM};
  windowArgs.insert(windowArgs.end(), common.begin(), common.end());
  windowArgs.insert(windowArgs.end(),
                    {"--window", "--window-size", "800x600", "--record-input", record, "--audio-out",
                     (dir / "window.wav").string(), "--render", (dir / "window").string()});
  testsupport::RunningProgram client(
      "/usr/bin/env", windowArgs, {.input = "", .mergeErrors = true, .timeLimit = std::chrono::seconds(60)});
  ASSERT_TRUE(client.Started());
  std::vector<std::string> windowLines;
  for (std::string line; !(line = client.Line()).empty();) {
    windowLines.push_back(line);
    if (line.starts_with("[info] window:")) break;
  }
  unsigned long window = 0;
  for (int i = 0; i < 200 && !(window = display.Find("Vellandor")); ++i)
    std::this_thread::sleep_for(20ms);
  ASSERT_NE(window, 0u) << "no window named Vellandor";

  // The button's middle: the canvas (400x300) shown twice as large, so at 400,300 of the window.
  const testsupport::ProgramResult click = testsupport::RunProgram(
      "/usr/bin/env", {"DISPLAY=" + display.Name(), "xdotool", "mousemove", "--window",
                       std::to_string(window), "400", "300", "click", "1"});
  ASSERT_EQ(click.code, 0) << click.err;
  for (std::string line; !(line = client.Line()).empty();) {
    windowLines.push_back(line);
    if (line.starts_with("[info] title: Start pressed")) break;
  }
  ASSERT_TRUE(windowLines.back().starts_with("[info] title: Start pressed")) << windowLines.back();

  // The next screen shows: the green panel where the button was, with the black margin around it.
  std::unique_ptr<render::Canvas> shot;
  for (int i = 0; i < 100; ++i) {
    shot = display.Screenshot(window);
    if (shot && shot->Pixel(400, 300).g > 150) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_NE(shot, nullptr);
  ASSERT_TRUE(render::WritePng(dir / "screenshot.png", *shot));
  EXPECT_EQ(shot->Width(), 800);
  EXPECT_EQ(shot->Height(), 600);
  EXPECT_GT(shot->Pixel(400, 300).g, 150) << "the green panel";
  EXPECT_LT(shot->Pixel(400, 300).r, 80);
  EXPECT_EQ(shot->Pixel(10, 10), (glm::u8vec4{0, 0, 0, 255})) << "the margin";

  display.Close(window);
  const testsupport::ProgramResult ended = client.Wait();
  EXPECT_EQ(ended.code, 0) << ended.out;
  for (const std::string& line : ended.OutLines())
    windowLines.push_back(line);

  std::vector<std::string> replayArgs = common;
  replayArgs.insert(replayArgs.end(), {"--input", record, "--render", (dir / "replay").string(),
                                       "--audio-out", (dir / "replay.wav").string()});
  const testsupport::ProgramResult replay = testsupport::RunProgram(
      CLIENT_PROGRAM, replayArgs, {.input = "", .mergeErrors = true, .timeLimit = std::chrono::seconds(60)});
  EXPECT_EQ(replay.code, 0) << replay.out;
  EXPECT_EQ(SharedLines(replay.OutLines()), SharedLines(windowLines));
  const std::filesystem::path windowLast = LastPicture(dir / "window"),
                              replayLast = LastPicture(dir / "replay");
  EXPECT_EQ(windowLast.filename(), replayLast.filename());
  EXPECT_TRUE(ReadFile(windowLast) == ReadFile(replayLast)) << "the last pictures differ";
  EXPECT_TRUE(ReadFile(dir / "window.wav") == ReadFile(dir / "replay.wav")) << "the sound differs";
}

}  // namespace

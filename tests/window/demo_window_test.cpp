// The demo as a person plays it (scripts/demo.sh --window) on a virtual X display: the title screen
// waits for its Start button, a click from xdotool on it moves the demo on to its next step (in the log
// and in a screenshot: the button is gone), and closing the window ends the run with exit code 0.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "render/png.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;

TEST(DemoWindowTest, StartIsPressedInTheWindowAndClosingItEndsTheDemo) {
  if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/xdotool"))
    GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup.sh installs them)";
  windowtest::VirtualDisplay display;
  ASSERT_TRUE(display.Up()) << "Xvfb did not come up";
  testsupport::TempDir dir;
  testsupport::RunningProgram demo(
      "/usr/bin/env",
      {"DISPLAY=" + display.Name(), windowtest::kWindowRunSanitizers,
       "DEMO_CLIENT=" + std::string(CLIENT_PROGRAM), "DEMO_LOG_DIR=" + dir.String(),
       "DEMO_OUT_DIR=" + dir.String(), "bash", std::string(CLIENT_SOURCE_DIR) + "/scripts/demo.sh",
       "--window", "--clean", "--data-dir", (dir / "data").string()},
      {.input = "", .mergeErrors = true, .timeLimit = std::chrono::seconds(60)});
  ASSERT_TRUE(demo.Started());
  std::vector<std::string> lines;
  auto until = [&](const std::string& prefix) {
    for (std::string line; !(line = demo.Line()).empty();) {
      lines.push_back(line);
      if (line.starts_with(prefix)) return true;
    }
    return false;
  };
  ASSERT_TRUE(until("[info] window: 1280x720 pixels showing the 640x360 canvas"));
  unsigned long window = 0;
  for (int i = 0; i < 200 && !(window = display.Find("Vellandor")); ++i)
    std::this_thread::sleep_for(20ms);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(until("[info] demo: step 'title' begins"));
  // The title screen waits: no other step begins until Start is pressed.
  std::this_thread::sleep_for(300ms);
  std::unique_ptr<render::Canvas> before = display.Screenshot(window);
  ASSERT_NE(before, nullptr);
  // The Start button: 120x36 canvas units around 320,140 from the canvas's lower-left corner, shown twice
  // as large, so around 640,440 of the window.
  EXPECT_GT(before->Pixel(640, 440).r, 120) << "the Start button";
  const testsupport::ProgramResult click = testsupport::RunProgram(
      "/usr/bin/env", {"DISPLAY=" + display.Name(), "xdotool", "mousemove", "--window",
                       std::to_string(window), "640", "440", "click", "1"});
  ASSERT_EQ(click.code, 0) << click.err;
  ASSERT_TRUE(until("[info] demo: title done in "));
  EXPECT_TRUE(lines.back().ends_with(": the player pressed Start")) << lines.back();
  ASSERT_TRUE(until("[info] demo: step 'version' begins"));

  std::unique_ptr<render::Canvas> after;
  for (int i = 0; i < 100; ++i) {
    after = display.Screenshot(window);
    if (after && after->Pixel(640, 440) == glm::u8vec4{0, 0, 0, 255}) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_NE(after, nullptr);
  render::WritePng(dir / "after.png", *after);
  EXPECT_EQ(after->Pixel(640, 440), (glm::u8vec4{0, 0, 0, 255})) << "the Start button is gone";
  EXPECT_GT(after->Pixel(56, 64).r, 150) << "the title stays";

  display.Close(window);
  const testsupport::ProgramResult ended = demo.Wait();
  EXPECT_EQ(ended.code, 0) << ended.out;
  const std::vector<std::string> rest = ended.OutLines();
  ASSERT_FALSE(rest.empty());
  EXPECT_TRUE(rest.back().starts_with("demo: the window was closed during step '")) << rest.back();
}

}  // namespace

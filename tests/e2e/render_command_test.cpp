// `run --render` of the real program on a scene file written here: the pictures' names, sizes and a few
// pixel colours, the same bytes on a second run, and the refusals that end the run before it starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "e2e/client_run.h"
#include "engine/file_io.h"
#include "engine/texture.h"
#include "support/temp_dir.h"

namespace {

using e2etest::InOrder;
using e2etest::Joined;
using e2etest::RunClient;

// A dark backdrop, a red panel in the middle with a white title, and an inactive green cover.
constexpr const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}], "children": [
    {"name": "Back", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
      {"type": "Image", "fields": {"color": [0, 0, 0.2, 1]}}]},
    {"name": "Panel", "components": [
      {"type": "RectTransform", "fields": {"sizeDelta": [80, 40]}},
      {"type": "Image", "fields": {"color": [1, 0, 0, 1]}}], "children": [
      {"name": "Title", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Text", "fields": {"text": "Hello", "fontSize": 16, "color": [1, 1, 1, 1]}}]}]},
    {"name": "Cover", "active": false, "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
      {"type": "Image", "fields": {"color": [0, 1, 0, 1]}}]}
  ]}
]})";

// Passes a limit of 1 << 20 bytes (1 MiB). When the read gives no value, the error text is dropped
// and an empty string is returned.
std::string ReadAll(const std::filesystem::path& path) {
  std::string error;
  return engine::ReadFileBounded(path, 1 << 20, error).value_or("");
}

// GoogleTest builds a new fixture for each test, so each has its own folder with a fresh copy of
// the scene. Runs within one test share the scene and the data folder and differ in the picture
// folder, the size or the extra options.
class RenderCommand : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(dir_ / "ui.scene.json") << kScene; }
  // Runs five frames with a picture every second one. `extra` is appended to the end of the
  // command line, so an option and its value must be passed as two neighbouring entries.
  e2etest::ClientRun Render(const std::string& folder, const std::string& size = "160x90",
                            std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"run",
                                  "--scene",
                                  (dir_ / "ui.scene.json").string(),
                                  "--frames",
                                  "5",
                                  "--data-dir",
                                  (dir_ / "data").string(),
                                  "--render",
                                  folder,
                                  "--render-every",
                                  "2",
                                  "--render-size",
                                  size};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunClient(args);
  }
  testsupport::TempDir dir_;
};

TEST_F(RenderCommand, WritesTheFramesAsAPlayerSeesThem) {
  const std::string frames = (dir_ / "frames").string();
  e2etest::ClientRun r = Render(frames);
  ASSERT_EQ(r.code, 0) << Joined(r.lines);
  // Three pictures come from five frames: 2 and 4 are multiples of --render-every, and the last
  // frame, 5, gets one as well.
  EXPECT_TRUE(InOrder(r.lines, {"[info] render: 3 pictures in " + frames, "[info] ran 5 frames at 40 fps"}))
      << Joined(r.lines);
  // Directory iteration has no fixed order, so the names go into a set; comparing whole sets also
  // catches an unexpected extra file.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(frames))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"frame_000002.png", "frame_000004.png", "frame_000005.png"}));

  const std::string png = ReadAll(dir_ / "frames" / "frame_000005.png");
  auto picture = engine::Texture::Decode(
      "frame", std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  // An ASSERT, since the pointer is dereferenced on the next lines.
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 160);
  EXPECT_EQ(picture->Height(), 90);
  // The blue part 0.2 of the scene colour becomes 0.2 * 255 = 51. Were the inactive cover drawn,
  // this pixel would be green.
  EXPECT_EQ(picture->Pixel(5, 5), (glm::u8vec4{0, 0, 51, 255}));      // the backdrop; the cover is inactive
  // The 80x40 panel is centred in 160x90: x starts at (160 - 80) / 2 = 40 and y at (90 - 40) / 2 =
  // 25. The point lies near a corner of it, away from the middle.
  EXPECT_EQ(picture->Pixel(115, 60), (glm::u8vec4{255, 0, 0, 255}));  // the panel: x 40..120, y 25..65
  // Only fully white pixels count; a glyph edge blended with the red panel does not.
  int white = 0;  // the title's glyphs, inside the panel only
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 160; ++x)
      if (picture->Pixel(x, y) == glm::u8vec4{255, 255, 255, 255}) {
        ++white;
        EXPECT_TRUE(x >= 40 && x < 120 && y >= 25 && y < 65) << x << "," << y;
      }
  // A lower bound is enough to show that the title was drawn, without tying the test to the exact
  // shape of the letters.
  EXPECT_GT(white, 20);

  // The same scene again: the same bytes.
  const std::string again = (dir_ / "again").string();
  // A second folder keeps the first pictures in place, so the bytes of both runs can be compared.
  ASSERT_EQ(Render(again).code, 0);
  EXPECT_EQ(ReadAll(dir_ / "again" / "frame_000005.png"), png);
}

// All three refusals end with code 2 and name the option or the font at fault. They share one
// picture folder, so the single check at the end covers them all.
TEST_F(RenderCommand, RefusedPictureOptionsEndTheRunBeforeItStarts) {
  const std::string frames = (dir_ / "frames").string();
  const std::string font = (dir_ / "none.ttf").string();
  e2etest::ClientRun noFont = Render(frames, "160x90", {"--render-font", font});
  EXPECT_EQ(noFont.code, 2);
  EXPECT_TRUE(InOrder(noFont.lines, {"[error] render: the font " + font + " is missing"}))
      << Joined(noFont.lines);

  // A font cut short (a broken download) is a clear error too, not a crash inside the font reader.
  std::string error;
  // The test needs this font installed on the machine; the ASSERT stops it with the read error
  // otherwise.
  const auto whole =
      engine::ReadFileBounded("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 64 << 20, error);
  ASSERT_TRUE(whole) << error;
  const std::string cut = (dir_ / "cut.ttf").string();
  // The table directory stands at the start of a TrueType file, so the first 20000 bytes still
  // list tables whose data is cut off. The expected message names one of them, GPOS, which would
  // end at byte 41606; that number belongs to the installed font file.
  std::ofstream(cut, std::ios::binary) << whole->substr(0, 20000);
  e2etest::ClientRun damaged = Render(frames, "160x90", {"--render-font", cut});
  EXPECT_EQ(damaged.code, 2);
  EXPECT_TRUE(InOrder(damaged.lines, {"[error] render: the font " + cut +
                                      " is damaged: its table 'GPOS' ends past the file's end (41606 of "
                                      "20000 bytes)"}))
      << Joined(damaged.lines);

  e2etest::ClientRun badSize = Render(frames, "wide");
  EXPECT_EQ(badSize.code, 2);
  EXPECT_TRUE(InOrder(badSize.lines, {"[error] --render-size wide: WIDTHxHEIGHT expected, e.g. 960x540"}))
      << Joined(badSize.lines);
  // A refused run must not even create the picture folder.
  EXPECT_FALSE(std::filesystem::exists(frames));
}

}  // namespace

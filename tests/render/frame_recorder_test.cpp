// Recording a stepped engine: which frames become pictures, what each shows, and the refusals.

#include "render/frame_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/engine.h"
#include "engine/file_io.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "support/temp_dir.h"

namespace {

using engine::LogLevel;

// Paints its image green in even frames and red in odd ones, in Update, as a script would.
class Blinker final : public engine::Component {
  ENGINE_COMPONENT(Blinker)
 public:
  void Update() override {
    // The parity matches the number in a picture's file name: the fifth Step reads an odd count,
    // so frame_000005.png is expected red, while 2 and 4 come out green.
    const bool even = engine::Engine::Current().FrameCount() % 2 == 0;
    // The result is dereferenced without a check, so the object needs its Image before the first
    // Step.
    GetComponent<engine::Image>()->color = even ? glm::vec4{0, 1, 0, 1} : glm::vec4{1, 0, 0, 1};
  }
};

// Collects the names into a sorted set because directory_iterator promises no order, so the result
// compares directly with an expected list. A missing folder throws.
std::set<std::string> Files(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

std::shared_ptr<engine::Texture> ReadPicture(const std::filesystem::path& path) {
  std::string error;
  // The limit is 1,048,576 bytes, far above the 64 × 32 × 4 = 8,192 bytes of raw pixels recorded
  // here. A failed read gives null and drops the error text.
  auto bytes = engine::ReadFileBytesBounded(path, 1 << 20, error);
  if (!bytes) return nullptr;
  return engine::Texture::Decode(path.filename().string(), *bytes);
}

TEST(FrameRecorderTest, EveryNthFrameAndTheLastShowWhatThatFrameLeft) {
  testsupport::TempDir folder;
  engine::Engine engine;
  engine::GameObject* object = engine::GameObject::Create("Flag");  // no RectTransform: the whole picture
  object->AddComponent<engine::Image>();
  object->AddComponent<Blinker>();

  render::RecordOptions options;
  options.folder = folder / "frames";
  options.every = 2;
  options.width = 64;
  options.height = 32;
  // Recording starts before the first Step. With every = 2, frames 2 and 4 are due by the
  // interval, and 5 is added as the last one, which makes three pictures.
  auto recorder = render::FrameRecorder::Start(options, render::Drawers::Standard(), engine);
  ASSERT_NE(recorder, nullptr);
  for (int i = 0; i < 5; ++i)
    engine.Step();
  engine::LogCapture log;
  recorder->Finish();
  EXPECT_EQ(recorder->PicturesWritten(), 3u);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "render: 3 pictures in " + options.folder.string()));
  EXPECT_EQ(Files(options.folder),
            (std::set<std::string>{"frame_000002.png", "frame_000004.png", "frame_000005.png"}));

  for (const auto& [name, colour] : {std::pair{"frame_000002.png", glm::u8vec4{0, 255, 0, 255}},
                                     std::pair{"frame_000004.png", glm::u8vec4{0, 255, 0, 255}},
                                     std::pair{"frame_000005.png", glm::u8vec4{255, 0, 0, 255}}}) {
    auto picture = ReadPicture(options.folder / name);
    ASSERT_NE(picture, nullptr) << name;
    EXPECT_EQ(picture->Width(), 64);
    EXPECT_EQ(picture->Height(), 32);
    EXPECT_EQ(picture->Pixel(10, 10), colour) << name;
  }
  // Finishing again draws nothing new.
  recorder->Finish();
  EXPECT_EQ(recorder->PicturesWritten(), 3u);
  // Six digits are a minimum width: 2 is padded to 000002, while a seven-digit number is kept
  // whole.
  EXPECT_EQ(render::FrameRecorder::FramePath("out", 1234567), std::filesystem::path("out/frame_1234567.png"));
}

TEST(FrameRecorderTest, RefusedOptionsAndAMissingFontSayWhy) {
  testsupport::TempDir folder;
  engine::Engine engine;
  engine::LogCapture log;
  // Builds fresh options for each call, so a bad value from one case cannot cause the refusal in
  // the next.
  const auto start = [&](auto change) {
    render::RecordOptions options;
    options.folder = folder / "frames";
    change(options);
    return render::FrameRecorder::Start(options, render::Drawers::Standard(), engine);
  };
  EXPECT_EQ(start([](auto& o) { o.width = 0; }), nullptr);
  // The height was left alone, so the 540 in the message is the default of RecordOptions.
  EXPECT_TRUE(log.Contains(LogLevel::Error,
                           "render: a picture of 0x540 pixels is refused: each side must be 1 to 8192"));
  EXPECT_EQ(start([](auto& o) { o.every = 0; }), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "render: pictures every 0 frames are refused"));

  const std::string missing = (folder / "none.ttf").string();
  EXPECT_EQ(start([&](auto& o) { o.font = missing; }), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "render: the font " + missing + " is missing"));
  const std::string notAFont = (folder / "font.ttf").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before Start
  // reads the file.
  std::ofstream(notAFont) << "plain text, not a font";
  EXPECT_EQ(start([&](auto& o) { o.font = notAFont; }), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "render: " + notAFont + " is not a TrueType font"));
  // The four refusals above must come before the folder is made, so that a rejected recording
  // leaves nothing behind.
  EXPECT_FALSE(std::filesystem::exists(folder / "frames"));

  // A file where the folder should be.
  std::ofstream(folder / "taken") << "x";
  render::RecordOptions options;
  options.folder = folder / "taken";
  EXPECT_EQ(render::FrameRecorder::Start(options, render::Drawers::Standard(), engine), nullptr);
  // The tail is the system's own text for ENOTDIR, so this expectation depends on the platform's
  // wording.
  EXPECT_TRUE(log.Contains(
      LogLevel::Error, "render: the folder " + options.folder.string() + " cannot be made: Not a directory"))
      << testing::PrintToString(log.Texts(LogLevel::Error));
}

}  // namespace

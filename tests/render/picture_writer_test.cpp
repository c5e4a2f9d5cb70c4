// The recorder's writer thread: pictures written in order and counted once flushed, and the first one
// that cannot be written stops it with its error line, dropping what follows.

#include "render/picture_writer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/file_io.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "support/temp_dir.h"

namespace {

using engine::LogLevel;

render::Canvas Plain(glm::vec4 colour) {
  return render::Canvas(8, 4, colour);
}

// A picture that can't be read or decoded gives all zeroes, alpha included.
glm::u8vec4 FirstPixel(const std::filesystem::path& path) {
  std::string error;
  auto bytes = engine::ReadFileBytesBounded(path, 1 << 20, error);
  EXPECT_TRUE(bytes) << error;
  auto texture = bytes ? engine::Texture::Decode("p", *bytes) : nullptr;
  return texture ? texture->Pixel(0, 0) : glm::u8vec4{};
}

TEST(PictureWriterTest, PicturesAreWrittenInOrderAndCountedOnceFlushed) {
  testsupport::TempDir dir;
  render::PictureWriter writer;
  // Each picture gets its own red so that a mix-up shows: i / 5 of 255 is i * 51, so picture 3
  // reads back as 153.
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(writer.Add(dir / ("p" + std::to_string(i) + ".png"), Plain({i / 5.0f, 0, 0, 1})));
  // Writing happens on another thread, so the count and the files are settled only after this
  // wait.
  writer.Flush();
  EXPECT_EQ(writer.Written(), 6u);
  EXPECT_FALSE(writer.Failed());
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(FirstPixel(dir / ("p" + std::to_string(i) + ".png")).r, i * 51) << i;
}

TEST(PictureWriterTest, TheFirstPictureThatCannotBeWrittenStopsTheWriter) {
  testsupport::TempDir dir;
  std::ofstream(dir / "taken") << "x";
  // Declared outside the block so that it is listening before the writer starts and still there
  // after the writer is gone.
  engine::LogCapture log;
  {
    render::PictureWriter writer;
    ASSERT_TRUE(writer.Add(dir / "good.png", Plain({0, 1, 0, 1})));
    // Add only queues the picture, so it accepts this one too; the failure shows once the flush
    // has let the thread reach it.
    ASSERT_TRUE(writer.Add(dir / "taken" / "bad.png", Plain({1, 0, 0, 1})));
    writer.Flush();
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(writer.Written(), 1u);
    // Once the writer has failed, Add refuses at once.
    EXPECT_FALSE(writer.Add(dir / "later.png", Plain({0, 0, 1, 1})));
  }
  // The list is compared whole, so the refused picture must add no line of its own.
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{
                "cannot create the folder '" + (dir / "taken").string() + "': Not a directory",
                "render: recording stopped after 1 pictures"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "good.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "later.png"));
}

}  // namespace

// The path command's picture: a text map's cells with the answered paths over them, drawn through the
// render module and written atomically, and the command handing its answers to that writer.

#include "render/pathfinding/path_picture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/file_io.h"
#include "engine/texture.h"
#include "render/png.h"
#include "support/temp_dir.h"

namespace {

using gameplay::pathtool::AnsweredPath;
using gameplay::pathtool::PathQuery;
using gameplay::pathtool::QueryKind;
using render::PathCellPixels;

// Parses a map given as text, reported under the name m.txt. The expectation on the errors doesn't
// stop the test, so the caller must still check that a map came back.
std::optional<gameplay::pathtool::PathMap> Read(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> errors;
  auto map = gameplay::pathtool::ReadMap(in, "m.txt", errors);
  EXPECT_TRUE(errors.empty());
  return map;
}

// The command's exit code, then what it wrote on standard output and on standard error.
std::tuple<int, std::string, std::string> RunTool(const std::string& map, const std::string& queries,
                                                  const std::string& picture) {
  std::istringstream mapIn(map), queryIn(queries);
  std::ostringstream out, err;
  // The renderer's writer goes in as an option, so the command reaches it only through that
  // function, and the picture path goes with it.
  const int code = gameplay::pathtool::RunPathTool(
      mapIn, queryIn, out, err,
      gameplay::pathtool::PathToolOptions{"m.txt", picture, render::WritePathPicture});
  return {code, out.str(), err.str()};
}

// Gives null when the file can't be read, is over the 16 MiB bound or doesn't decode, so callers
// assert on the result before using it.
std::shared_ptr<engine::Texture> ReadPng(const std::string& file) {
  std::string error;
  auto bytes = engine::ReadFileBytesBounded(file, 1 << 24, error);
  EXPECT_TRUE(bytes) << error;
  return bytes ? engine::Texture::Decode("picture", *bytes) : nullptr;
}

TEST(PathPictureTest, PictureShowsWallsPathsAndEnds) {
  // These sizes fit 1024 pixels shared over the longer side, kept between 1 and 16: 1024 / 100
  // gives 10, while 4096 cells would give 0 and still get 1.
  EXPECT_EQ(PathCellPixels(64, 64), 16);
  EXPECT_EQ(PathCellPixels(100, 30), 10);
  EXPECT_EQ(PathCellPixels(1024, 8), 1);
  EXPECT_EQ(PathCellPixels(4096, 4096), 1);

  const auto map = Read("8 4\n........\n..#.....\n........\n........\n");
  ASSERT_TRUE(map);
  // The third answer is left empty by hand to stand for a query without a path, whose two ends
  // must still be marked.
  const std::vector<AnsweredPath> paths = {
      {PathQuery{QueryKind::Plain, 0, 0, 4, 0}, map->grid.FindPath(0, 0, 4, 0)},
      {PathQuery{QueryKind::Fast, 0, 3, 7, 3}, map->grid.FindFastPath(0, 3, 7, 3)},
      {PathQuery{QueryKind::Fast, 6, 1, 2, 1}, ""},
  };
  // The pixel checks below rely on these exact routes. The fast answer names only its two corners,
  // so the cells between them are coloured from the leg, not from the text.
  ASSERT_EQ(paths[0].text, "|0_0|1_0|2_0|3_0|4_0");
  ASSERT_EQ(paths[1].text, "|0_3|7_3");
  const render::Canvas picture = render::DrawPathPicture(*map, paths);
  ASSERT_EQ(picture.Width(), 128);
  ASSERT_EQ(picture.Height(), 64);
  // Cells are 16 pixels wide here, so adding 8 lands in the middle: cell (2, 1) is read at pixel
  // (40, 24).
  auto centreOf = [&](int x, int y) { return picture.Pixel(x * 16 + 8, y * 16 + 8); };
  EXPECT_EQ(centreOf(2, 1), render::kWallColour);
  EXPECT_EQ(picture.Pixel(5 * 16 + 3, 2 * 16 + 3), render::kOpenColour);
  // A cell's leftmost pixel column belongs to the grid line: cell (5, 2) starts at x 80, and x 83
  // above is already its fill.
  EXPECT_EQ(picture.Pixel(5 * 16, 2 * 16 + 5), render::kGridLineColour);
  EXPECT_EQ(centreOf(2, 0), render::kPlainColour);  // a plain path cell
  EXPECT_EQ(centreOf(4, 3), render::kFastColour);   // on the fast leg
  EXPECT_EQ(centreOf(0, 0), render::kStartColour);
  EXPECT_EQ(centreOf(4, 0), render::kEndColour);
  EXPECT_EQ(centreOf(7, 3), render::kEndColour);
  // No path: rings, open in the middle.
  EXPECT_EQ(centreOf(6, 1), render::kOpenColour);
  // Five pixels right of the centre, at (109, 24), lies on the ring whose middle was just found
  // open.
  EXPECT_EQ(picture.Pixel(6 * 16 + 8 + 5, 1 * 16 + 8), render::kStartColour);

  testsupport::TempDir dir;
  const std::string file = (dir / "paths.png").string();
  std::string error;
  ASSERT_TRUE(render::WritePathPicture(file, *map, paths, error)) << error;
  const auto read = ReadPng(file);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Width(), 128);
  EXPECT_EQ(read->Height(), 64);
  // PNG is lossless, so the file must give back exactly the pixels drawn in memory.
  EXPECT_EQ(read->Pixels(), picture.Pixels());
  // A file where a folder of the path should be.
  std::ofstream(dir / "taken") << "x";
  const std::string blocked = (dir / "taken" / "x.png").string();
  EXPECT_FALSE(render::WritePathPicture(blocked, *map, paths, error));
  EXPECT_EQ(error, "cannot create the folder '" + (dir / "taken").string() + "': Not a directory");
}

TEST(PathPictureTest, RenderOptionWritesThePicture) {
  testsupport::TempDir dir;
  const std::string file = (dir / "out.png").string();
  // The exit code is 0 only if the picture was written as well; a 4 × 4 map at 16 pixels a cell
  // makes it 64 × 64.
  EXPECT_EQ(std::get<0>(RunTool("4 4\n....\n.##.\n....\n....\n", "plain 0 0 3 3\nfast 0 0 3 3\n", file)), 0);
  const auto picture = ReadPng(file);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 64);
  EXPECT_EQ(picture->Height(), 64);

  std::ofstream(dir / "no") << "x";
  const std::string blocked = (dir / "no" / "x.png").string();
  // A picture that can't be written changes the exit code to 1, yet the answers still reach
  // standard output in full.
  const auto [code, out, err] = RunTool("4 4\n....\n....\n....\n....\n", "plain 0 0 3 3\n", blocked);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "|0_0|1_0|2_0|3_0|3_1|3_2|3_3\n");
  EXPECT_EQ(err, "path: cannot create the folder '" + (dir / "no").string() + "': Not a directory\n");
  // The path runs through a regular file, which exists() reports as not found instead of throwing.
  EXPECT_FALSE(std::filesystem::exists(blocked));
}

}  // namespace

// `path MAP --walk`: the real program walks a figure along a found path frame by frame and draws its
// trail over the map.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/client_run.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace {

using testing::ElementsAre;

std::vector<std::string> WalkLines(const testsupport::ProgramResult& run) {
  std::vector<std::string> lines;
  for (const std::string& line : run.OutLines())
    if (line.rfind("frame ", 0) != 0) lines.push_back(line);
  return lines;
}

TEST(WalkCommand, AFigureWalksThePathFrameByFrameAndTheTrailIsDrawn) {
  testsupport::TempDir dir;
  std::ofstream(dir / "row.txt") << "4 1\n....\n";
  const std::string png = (dir / "walk.png").string();
  const testsupport::ProgramResult run =
      testsupport::RunProgram(CLIENT_PROGRAM,
                              {"path", (dir / "row.txt").string(), "--walk", "plain 0 0 3 0", "--size", "10",
                               "--fps", "40", "--render", png},
                              {.input = ""});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> lines = run.OutLines();
  // Cell 0 is at local -9.5 (row 0 of a one-row map at 10.5); 25 position units, 2.5 local, a frame.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "path |0_0|1_0|2_0|3_0");
  EXPECT_EQ(lines[1], "frame 1 0.025 -7 10.5");
  // A step that ends exactly on a cell does not reach it yet (the cell is not beyond the step): the
  // next frame reports it and goes on by a whole step.
  EXPECT_TRUE(e2etest::InOrder(
      lines, {"frame 4 0.1 0.5 10.5", "frame 5 0.125 3 10.5", "moving 1_0", "frame 8 0.2 10.5 10.5",
              "frame 9 0.225 13 10.5", "moving 2_0", "frame 12 0.3 20.5 10.5", "frame 13 0.325 20.5 10.5",
              "moving 3_0", "moveCompleted 3_0"}))
      << e2etest::Joined(lines);
  EXPECT_EQ(lines.back(), "moveCompleted 3_0");
  EXPECT_THAT(WalkLines(run), ElementsAre("path |0_0|1_0|2_0|3_0", "moving 1_0", "moving 2_0", "moving 3_0",
                                          "moveCompleted 3_0"));

  // A PNG of the map: 4 × 1 cells of 16 pixels.
  std::ifstream file(png, std::ios::binary);
  std::string header(24, '\0');
  ASSERT_TRUE(file.read(header.data(), 24));
  EXPECT_EQ(header.substr(1, 3), "PNG");
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; i++)
      v = (v << 8) | static_cast<unsigned char>(header[at + i]);
    return v;
  };
  EXPECT_EQ(be32(16), 64u);
  EXPECT_EQ(be32(20), 16u);
}

TEST(WalkCommand, NoPathAndBadOptionsAreRefused) {
  testsupport::TempDir dir;
  std::ofstream(dir / "wall.txt") << "3 1\n.#.\n";
  const std::string map = (dir / "wall.txt").string();
  const testsupport::ProgramResult noPath =
      testsupport::RunProgram(CLIENT_PROGRAM, {"path", map, "--walk", "fast 0 0 2 0"}, {.input = ""});
  EXPECT_EQ(noPath.code, 1);
  EXPECT_THAT(noPath.OutLines(), ElementsAre("path "));
  EXPECT_NE(noPath.err.find("walk: no path"), std::string::npos) << noPath.err;
  const testsupport::ProgramResult badQuery =
      testsupport::RunProgram(CLIENT_PROGRAM, {"path", map, "--walk", "walk 0 0 2 0"}, {.input = ""});
  EXPECT_EQ(badQuery.code, 1);
  const testsupport::ProgramResult badSize = testsupport::RunProgram(
      CLIENT_PROGRAM, {"path", map, "--walk", "plain 0 0 0 0", "--size", "0"}, {.input = ""});
  EXPECT_EQ(badSize.code, 1);
  EXPECT_NE(badSize.err.find("the size must be at least 1"), std::string::npos) << badSize.err;
  // Too few frames to arrive.
  std::ofstream(dir / "row.txt") << "4 1\n....\n";
  const testsupport::ProgramResult tooFew = testsupport::RunProgram(
      CLIENT_PROGRAM, {"path", (dir / "row.txt").string(), "--walk", "plain 0 0 3 0", "--max-frames", "3"},
      {.input = ""});
  EXPECT_EQ(tooFew.code, 1);
  EXPECT_NE(tooFew.err.find("did not arrive within 3 frames"), std::string::npos) << tooFew.err;
}

}  // namespace

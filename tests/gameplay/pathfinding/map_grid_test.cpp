// The map grid and the two path requests as scripts see them: grid sizes, cell updates and path texts.

#include "gameplay/pathfinding/map_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "gameplay/pathfinding/path_finder_fast.h"
#include "tests/gameplay/pathfinding/grids.h"

namespace pathfindingtest {
namespace {

using gameplay::MapGrid;

MapGrid OpenMap(int32_t width, int32_t height) {
  MapGrid map;
  map.Init(width, height);
  for (int32_t x = 0; x < map.gridSizeXNum; x++)
    for (int32_t y = 0; y < map.gridSizeYNum; y++)
      map.UpdateMap(x, y, 1);
  return map;
}

TEST(MapGridTest, SideIsTheLargerPowerOfTwoOfTheSizes) {
  struct Case {
    int32_t width, height, side;
  };
  for (const Case& c : {Case{100, 30, 128}, Case{64, 64, 64}, Case{1, 1, 1}, Case{65, 2, 128}, Case{3, 5, 8},
                        Case{2, 1, 2}, Case{4096, 1, 4096}, Case{1000, 1025, 2048}}) {
    MapGrid map;
    ASSERT_TRUE(map.Init(c.width, c.height));
    EXPECT_EQ(map.gridSizeXNum, c.side) << c.width << "x" << c.height;
    EXPECT_EQ(map.gridSizeYNum, c.side);
    EXPECT_EQ(map.fixedObstruction.GetLength(0), c.side);
    EXPECT_EQ(map.fixedObstruction.GetLength(1), c.side);
    EXPECT_EQ(map.width, c.width);
    EXPECT_EQ(map.heigth, c.height);
  }
  // Every size up to the limit lands on the next power of two (the double-precision logarithm is exact
  // enough here).
  for (int32_t size = 1; size <= MapGrid::kMaxSize; size++) {
    int32_t expected = 1;
    while (expected < size)
      expected *= 2;
    ASSERT_EQ(MapGrid::SideFor(size), expected) << size;
  }
}

TEST(MapGridTest, InitBuildsABlockedGridAndASecondInitReplacesIt) {
  MapGrid map;
  ASSERT_TRUE(map.Init(5, 3));
  for (int32_t x = 0; x < 8; x++)
    for (int32_t y = 0; y < 8; y++)
      EXPECT_EQ(map.fixedObstruction(x, y), 0);
  EXPECT_TRUE(map.UpdateMap(2, 1, 1));
  EXPECT_TRUE(map.UpdateMap(3, 1, 7));  // any non-zero opens with cost 1
  EXPECT_TRUE(map.UpdateMap(4, 1, -1));
  EXPECT_EQ(map.fixedObstruction(2, 1), 1);
  EXPECT_EQ(map.fixedObstruction(3, 1), 1);
  EXPECT_EQ(map.fixedObstruction(4, 1), 1);
  EXPECT_TRUE(map.UpdateMap(3, 1, 0));
  EXPECT_EQ(map.fixedObstruction(3, 1), 0);
  // The padding beyond width and height is a real part of the grid.
  EXPECT_TRUE(map.UpdateMap(7, 7, 1));

  ASSERT_TRUE(map.Init(2, 2));
  EXPECT_EQ(map.gridSizeXNum, 2);
  EXPECT_EQ(map.fixedObstruction(1, 1), 0);
}

TEST(MapGridTest, RefusesSizesItCannotHoldAndCellsOutsideTheGrid) {
  MapGrid map;
  EXPECT_FALSE(map.Init(0, 5));
  EXPECT_FALSE(map.Init(5, -1));
  EXPECT_FALSE(map.Init(MapGrid::kMaxSize + 1, 5));
  EXPECT_FALSE(map.Initialized());
  EXPECT_EQ(map.FindPath(0, 0, 0, 0), "");
  EXPECT_EQ(map.FindFastPath(0, 0, 0, 0), "");

  ASSERT_TRUE(map.Init(4, 4));
  EXPECT_FALSE(map.Init(0, 0));  // the old grid stays
  EXPECT_EQ(map.gridSizeXNum, 4);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {4, 0}, {0, 4}}) {
    EXPECT_FALSE(map.UpdateMap(x, y, 1)) << x << "," << y;
  }
}

TEST(MapGridTest, OpenGridGivesEveryCellPlainAndTheEndsFast) {
  const MapGrid map = OpenMap(8, 8);
  EXPECT_EQ(map.FindPath(1, 1, 4, 1), "|1_1|2_1|3_1|4_1");
  EXPECT_EQ(map.FindFastPath(1, 1, 4, 1), "|1_1|4_1");
}

TEST(MapGridTest, StartEqualToEndIsThatCellPassableOrNot) {
  MapGrid map = OpenMap(8, 8);
  EXPECT_EQ(map.FindPath(5, 7, 5, 7), "|5_7");
  EXPECT_EQ(map.FindFastPath(5, 7, 5, 7), "|5_7");
  map.UpdateMap(5, 7, 0);
  EXPECT_EQ(map.FindPath(5, 7, 5, 7), "|5_7");
  EXPECT_EQ(map.FindFastPath(5, 7, 5, 7), "|5_7");
}

TEST(MapGridTest, BlockedEndHasNoPathButABlockedStartStillLeaves) {
  MapGrid map = OpenMap(8, 8);
  map.UpdateMap(4, 1, 0);
  EXPECT_EQ(map.FindPath(1, 1, 4, 1), "");
  EXPECT_EQ(map.FindFastPath(1, 1, 4, 1), "");

  map.UpdateMap(4, 1, 1);
  map.UpdateMap(1, 1, 0);
  EXPECT_EQ(map.FindPath(1, 1, 4, 1), "|1_1|2_1|3_1|4_1");
  EXPECT_EQ(map.FindFastPath(1, 1, 4, 1), "|1_1|4_1");
}

TEST(MapGridTest, UnreachableEndHasNoPath) {
  const MapGrid map = MapFromRows({
      "..#.....",
      "..#.....",
      "###.....",
      "........",
  });
  EXPECT_EQ(map.FindPath(0, 0, 6, 3), "");
  EXPECT_EQ(map.FindFastPath(0, 0, 6, 3), "");
  // The padding rows of the 8-side grid stay blocked, so there is no way round below either.
  EXPECT_EQ(map.FindFastPath(0, 0, 6, 6), "");
}

TEST(MapGridTest, FastPathAroundAWallKeepsOnlyTheTurnsLineOfSightNeeds) {
  const MapGrid map = MapFromRows({
      "........",
      "...#....",
      "...#....",
      "...#....",
      "...#....",
      "........",
  });
  // The search goes diagonally down past the wall's foot at (3, 5) and up again. The straight-run merge
  // keeps the turn at (3, 5); line of sight then joins (3, 5) straight to the end, dropping the turn at
  // (5, 3). The first leg is the merged diagonal run, which touches the wall's corner as diagonal steps
  // may; it is not a line-of-sight join.
  const std::string fast = map.FindFastPath(1, 3, 6, 3);
  EXPECT_EQ(fast, "|1_3|3_5|6_3");
  EXPECT_FALSE(gameplay::AStar::PathFinderFast::hasBarrier(map.fixedObstruction, 6, 3, 3, 5));
  EXPECT_TRUE(gameplay::AStar::PathFinderFast::hasBarrier(map.fixedObstruction, 6, 3, 1, 3));

  const std::string plain = map.FindPath(1, 3, 6, 3);
  EXPECT_EQ(plain.rfind("|1_3|", 0), 0u);
  EXPECT_NE(plain.find("|3_5|"), std::string::npos);  // the only way past the wall's foot
  EXPECT_EQ(plain.substr(plain.size() - 4), "|6_3");
}

TEST(MapGridTest, LastRowAndColumnAreReachable) {
  const MapGrid map = OpenMap(8, 8);
  EXPECT_EQ(map.FindFastPath(0, 0, 7, 7), "|0_0|7_7");
  EXPECT_EQ(map.FindFastPath(7, 0, 7, 7), "|7_0|7_7");
  EXPECT_EQ(map.FindPath(0, 7, 7, 7), "|0_7|1_7|2_7|3_7|4_7|5_7|6_7|7_7");
  const std::string corner = map.FindPath(0, 0, 7, 7);
  EXPECT_EQ(corner.rfind("|0_0|", 0), 0u);
  EXPECT_EQ(corner.substr(corner.size() - 4), "|7_7");
  EXPECT_EQ(std::count(corner.begin(), corner.end(), '|'), 15);  // 14 steps, no detour
}

TEST(MapGridTest, CellsOutsideTheGridHaveNoPath) {
  const MapGrid map = OpenMap(8, 8);
  for (auto [sx, sy, ex, ey] : std::vector<std::array<int, 4>>{
           {-1, 0, 2, 2}, {0, -1, 2, 2}, {8, 0, 2, 2}, {2, 2, 0, 8}, {2, 2, 70000, 0}, {9, 9, 9, 9}}) {
    EXPECT_EQ(map.FindPath(sx, sy, ex, ey), "") << sx << "," << sy << " " << ex << "," << ey;
    EXPECT_EQ(map.FindFastPath(sx, sy, ex, ey), "");
  }
}

TEST(MapGridTest, PathTextJoinsColumnAndRowForEveryNode) {
  using gameplay::AStar::PathFinderNode;
  EXPECT_EQ(MapGrid::PathText(std::nullopt), "");
  EXPECT_EQ(MapGrid::PathText(gameplay::AStar::PathNodes{}), "");
  PathFinderNode a, b, c;
  a.X = 2, a.Y = 3;
  b.X = 3, b.Y = 3;
  c.X = 3, c.Y = 4;
  EXPECT_EQ(MapGrid::PathText(gameplay::AStar::PathNodes{a, b, c}), "|2_3|3_3|3_4");
  c.X = 1024, c.Y = 10;
  EXPECT_EQ(MapGrid::PathText(gameplay::AStar::PathNodes{c}), "|1024_10");
}

}  // namespace
}  // namespace pathfindingtest

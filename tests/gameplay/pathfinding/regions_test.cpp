// The guards of MapGrid's requests: connected regions that answer an unreachable end at once (the same
// answer the searches gave), kept up to date by UpdateMap, and the search budget with its warning.

#include "gameplay/pathfinding/regions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "gameplay/pathfinding/map_grid.h"
#include "support/pathfinding/oracle_path_finder.h"
#include "tests/gameplay/pathfinding/grids.h"

namespace pathfindingtest {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using gameplay::MapGrid;
using gameplay::AStar::Point2D;
using gameplay::AStar::oracle::OracleMapToolFastPath;
using gameplay::AStar::oracle::OracleMapToolPath;
using testing::ElementsAre;
using testing::IsEmpty;

// Both requests against the oracles.
void ExpectOracleAnswers(const MapGrid& map, Point2D s, Point2D e, const std::string& where) {
  EXPECT_EQ(map.FindPath(s.X, s.Y, e.X, e.Y), OracleMapToolPath(map.fixedObstruction, s, e)) << where;
  EXPECT_EQ(map.FindFastPath(s.X, s.Y, e.X, e.Y), OracleMapToolFastPath(map.fixedObstruction, s, e)) << where;
}

// With a budget of one expanded cell any real search gives up and warns; an answer without a warning
// therefore came from the regions, before any search ran.
TEST(RegionsTest, UnreachableEndsAreAnsweredAtOnceWithTheSearchesAnswer) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    Point2D start, end;
    bool plainFinds, fastFinds;
  };
  const std::vector<Case> cases = {
      {"end in a walled room",
       {"........", ".####...", ".#..#...", ".####..."},
       {0, 0},
       {2, 2},
       false,
       false},
      {"end blocked", {"........", "...#....", "........", "........"}, {0, 0}, {3, 1}, false, false},
      {"blocked start with no open neighbour",
       {"###.....", "###.....", "###.....", "........"},
       {1, 1},
       {6, 3},
       false,
       false},
      // The fast search steps between two blocked cells that touch at a corner; the plain one cannot.
      {"diagonal gap", {"..#.....", "..#.....", "##......", "........"}, {0, 0}, {5, 0}, false, true},
      {"blocked start reaching out diagonally",
       {"#.......", ".#......", "........", "........"},
       {1, 1},
       {7, 3},
       true,
       true},
  };
  for (const Case& c : cases) {
    MapGrid map = MapFromRows(c.rows);
    map.SearchBudget(1);
    LogCapture capture;
    if (!c.plainFinds) {
      EXPECT_EQ(map.FindPath(c.start.X, c.start.Y, c.end.X, c.end.Y), "") << c.what;
      EXPECT_EQ(OracleMapToolPath(map.fixedObstruction, c.start, c.end), "") << c.what;
    }
    if (!c.fastFinds) {
      EXPECT_EQ(map.FindFastPath(c.start.X, c.start.Y, c.end.X, c.end.Y), "") << c.what;
      EXPECT_EQ(OracleMapToolFastPath(map.fixedObstruction, c.start, c.end), "") << c.what;
    }
    EXPECT_THAT(capture.Entries(), IsEmpty()) << c.what;
    // Reachable ends still get the searches' own answers.
    map.SearchBudget(MapGrid::kDefaultSearchBudget);
    ExpectOracleAnswers(map, c.start, c.end, c.what);
    EXPECT_EQ(!map.FindPath(c.start.X, c.start.Y, c.end.X, c.end.Y).empty(), c.plainFinds) << c.what;
    EXPECT_EQ(!map.FindFastPath(c.start.X, c.start.Y, c.end.X, c.end.Y).empty(), c.fastFinds) << c.what;
  }
}

TEST(RegionsTest, UpdateMapOpeningAndClosingAWallUpdatesTheRegions) {
  MapGrid map = MapFromRows({"...#....", "...#....", "...#....", "...#...."});
  const Point2D left{1, 1}, right{6, 2};
  EXPECT_EQ(map.FindPath(1, 1, 6, 2), "");
  EXPECT_EQ(map.FindFastPath(1, 1, 6, 2), "");

  map.UpdateMap(3, 2, 1);  // a door
  EXPECT_NE(map.FindPath(1, 1, 6, 2), "");
  ExpectOracleAnswers(map, left, right, "door open");

  map.UpdateMap(3, 2, 0);  // shut again: the region splits
  EXPECT_EQ(map.FindPath(1, 1, 6, 2), "");
  EXPECT_EQ(map.FindFastPath(1, 1, 6, 2), "");

  // An opening that touches the walled corner only diagonally lets the fast search through, not the
  // plain one; a second opening beside it lets both.
  MapGrid corner = MapFromRows({"..#.....", "..#.....", "###....."});
  const Point2D inside{0, 0}, outside{5, 0};
  corner.UpdateMap(2, 2, 1);
  EXPECT_EQ(corner.FindPath(0, 0, 5, 0), "");
  EXPECT_NE(corner.FindFastPath(0, 0, 5, 0), "");
  ExpectOracleAnswers(corner, inside, outside, "diagonal opening");
  corner.UpdateMap(2, 1, 1);
  EXPECT_NE(corner.FindPath(0, 0, 5, 0), "");
  ExpectOracleAnswers(corner, inside, outside, "two openings");
  corner.UpdateMap(2, 1, 0);
  corner.UpdateMap(2, 2, 0);
  EXPECT_EQ(corner.FindPath(0, 0, 5, 0), "");
  EXPECT_EQ(corner.FindFastPath(0, 0, 5, 0), "");

  // A new map forgets the old regions.
  map.Init(8, 4);
  for (int32_t x = 0; x < 8; x++)
    map.UpdateMap(x, 0, 1);
  EXPECT_EQ(map.FindPath(0, 0, 7, 0), "|0_0|1_0|2_0|3_0|4_0|5_0|6_0|7_0");
  EXPECT_EQ(map.FindPath(0, 0, 7, 1), "");
}

// Cells opened and blocked between queries, on random maps: every answer as the oracles give it.
TEST(RegionsTest, EditsBetweenQueriesKeepEveryAnswerAsTheOraclesGiveIt) {
  Rng rng(77);
  int found = 0, empty = 0;
  for (int g = 0; g < 12; g++) {
    const int32_t side = g % 2 == 0 ? 16 : 32;
    const auto cells = RandomGrid(rng, side, side, g % 3 == 0 ? GridKind::Maze : GridKind::Cluttered, 35);
    MapGrid map;
    ASSERT_TRUE(map.Init(side, side));
    for (int32_t x = 0; x < side; x++)
      for (int32_t y = 0; y < side; y++)
        map.UpdateMap(x, y, cells(x, y));
    for (int step = 0; step < 60; step++) {
      for (int edit = rng.Below(4); edit > 0; edit--)
        map.UpdateMap(rng.Below(side), rng.Below(side), rng.Chance(50));
      const Point2D s{rng.Below(side), rng.Below(side)}, e{rng.Below(side), rng.Below(side)};
      const std::string where = "grid " + std::to_string(g) + " step " + std::to_string(step);
      ExpectOracleAnswers(map, s, e, where);
      (map.FindFastPath(s.X, s.Y, e.X, e.Y).empty() ? empty : found)++;
    }
  }
  // Both kinds of answer were asked for.
  EXPECT_GT(found, 100);
  EXPECT_GT(empty, 100);
}

TEST(MapGridBudgetTest, ASearchPastItsBudgetAnswersNoPathWithAWarning) {
  MapGrid map;
  map.Init(64, 64);
  for (int32_t x = 0; x < 64; x++)
    for (int32_t y = 0; y < 64; y++)
      map.UpdateMap(x, y, (x == 32 && y != 63) ? 0 : 1);  // a wall to go round
  EXPECT_EQ(map.SearchBudget(), MapGrid::kDefaultSearchBudget);
  map.SearchBudget(20);
  LogCapture capture;
  EXPECT_EQ(map.FindPath(0, 0, 63, 0), "");
  EXPECT_EQ(map.FindFastPath(0, 0, 63, 0), "");
  EXPECT_THAT(
      capture.Texts(LogLevel::Warning),
      ElementsAre("FindPath: no path from (0, 0) to (63, 0) within the search budget of 20 expanded cells",
                  "FindFastPath: no path from (0, 0) to (63, 0) within the search budget of 20 expanded "
                  "cells"));
  // A short query fits in the same budget.
  capture.Clear();
  EXPECT_EQ(map.FindPath(0, 0, 3, 0), "|0_0|1_0|2_0|3_0");
  EXPECT_THAT(capture.Entries(), IsEmpty());

  map.SearchBudget(0);  // at least one cell
  EXPECT_EQ(map.SearchBudget(), 1);
  map.SearchBudget(MapGrid::kDefaultSearchBudget);
  EXPECT_NE(map.FindPath(0, 0, 63, 0), "");
  ExpectOracleAnswers(map, {0, 0}, {63, 0}, "default budget");
  EXPECT_THAT(capture.Entries(), IsEmpty());
}

}  // namespace
}  // namespace pathfindingtest

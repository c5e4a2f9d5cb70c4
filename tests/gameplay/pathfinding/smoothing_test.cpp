// Path smoothing and the geometry under it: straight-run merge, line of sight, the cells under a point
// and the line functions with their error texts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "gameplay/pathfinding/drawing.h"
#include "gameplay/pathfinding/map_grid.h"
#include "gameplay/pathfinding/path_finder_fast.h"
#include "support/pathfinding/oracle_path_finder.h"
#include "tests/gameplay/pathfinding/grids.h"

namespace pathfindingtest {
namespace {

using gameplay::AStar::ByteGrid;
using gameplay::AStar::PathFinderFast;
using gameplay::AStar::PathFinderNode;
using gameplay::AStar::PathNodes;
using gameplay::Drawing::ANode;
using gameplay::Drawing::MathUtilX;
using gameplay::Drawing::Point;
using gameplay::Drawing::PointF;
using testing::ElementsAre;

// Nodes given start first; Floyd takes them end first, as the search rebuilds them.
PathNodes EndFirst(const std::vector<std::pair<int, int>>& cells) {
  PathNodes nodes;
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    PathFinderNode node;
    node.X = it->first;
    node.Y = it->second;
    nodes.push_back(node);
  }
  return nodes;
}

std::string Smoothed(const std::vector<std::pair<int, int>>& cells, const ByteGrid& grid) {
  const auto fast = PathFinderFast::Floyd(EndFirst(cells), grid);
  const auto oracle = gameplay::AStar::oracle::OracleFloyd(EndFirst(cells), grid);
  EXPECT_EQ(fast, oracle);
  return gameplay::MapGrid::PathText(fast);
}

TEST(SmoothingTest, FloydOfNothingIsNothing) {
  const ByteGrid grid = GridFromRows({"...."});
  EXPECT_FALSE(PathFinderFast::Floyd(std::nullopt, grid));
  EXPECT_FALSE(PathFinderFast::Floyd(PathNodes{}, grid));
  EXPECT_EQ(Smoothed({{2, 0}}, grid), "|2_0");
  EXPECT_EQ(Smoothed({{2, 0}, {3, 0}}, grid), "|2_0|3_0");
}

TEST(SmoothingTest, FloydMergesStraightRunsThenJoinsWhatCanSeeEachOther) {
  const ByteGrid open = GridFromRows({"....", "....", "....", "...."});
  EXPECT_EQ(Smoothed({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, open), "|0_0|2_2");
  // A wall on the diagonal's corner cell keeps the turn.
  const ByteGrid corner = GridFromRows({"....", ".#..", "....", "...."});
  EXPECT_EQ(Smoothed({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, corner), "|0_0|2_0|2_2");
  // Straight runs are merged even where nothing needs joining.
  const ByteGrid maze = GridFromRows({"...#", "##.#", "...#", "####"});
  EXPECT_EQ(Smoothed({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}, maze), "|0_0|2_0|2_2|0_2");
  // The node joined to is not itself a starting point: from the end (3, 3) the first visible node is the
  // start, everything between goes.
  EXPECT_EQ(Smoothed({{0, 0}, {0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 3}}, open), "|0_0|3_3");
}

TEST(SmoothingTest, ReverseListIsANewListInReverseOrder) {
  const PathNodes nodes = EndFirst({{1, 1}, {2, 2}, {3, 3}});
  const PathNodes reversed = PathFinderFast::ReverseList(nodes);
  ASSERT_EQ(reversed.size(), 3u);
  EXPECT_EQ(reversed[0].X, 1);
  EXPECT_EQ(reversed[2].X, 3);
  EXPECT_EQ(nodes[0].X, 3);
  EXPECT_TRUE(PathFinderFast::ReverseList({}).empty());
}

TEST(SmoothingTest, LineOfSight) {
  const ByteGrid grid = GridFromRows({
      ".....",
      ".#...",
      ".....",
      "....#",
  });
  struct Case {
    int sx, sy, ex, ey;
    bool barrier;
  };
  for (const Case& c : {
           Case{1, 1, 1, 1, false},  // the same cell, though blocked
           Case{0, 0, 4, 3, true},   // the end is blocked
           Case{0, 0, 2, 2, true},   // through the corner of (1, 1)
           Case{0, 0, 4, 0, false},  // along a free row
           Case{0, 1, 4, 1, true},   // along a row through the wall
           Case{1, 0, 1, 3, true},   // down a column through the wall
           Case{0, 0, 0, 3, false},  // down a free column
           Case{4, 0, 2, 3, false},  // steep, clear of both walls
           Case{0, 3, 3, 1, false},  // shallow, clear of both walls
           Case{3, 1, 0, 3, false},  // the same segment the other way
           Case{2, 0, 0, 3, true},   // steep: at y = 2 the line is on the lower edge of (1, 1)
           Case{0, 2, 4, 0, true},   // shallow: between x = 1 and 2 it crosses (1, 1)
           Case{3, 3, 0, 0, true},   // through (1, 1)
       }) {
    EXPECT_EQ(PathFinderFast::hasBarrier(grid, c.sx, c.sy, c.ex, c.ey), c.barrier)
        << c.sx << "," << c.sy << " -> " << c.ex << "," << c.ey;
    EXPECT_EQ(gameplay::AStar::oracle::OracleHasBarrier(grid, c.sx, c.sy, c.ex, c.ey), c.barrier);
  }
}

TEST(SmoothingTest, NodesUnderAPoint) {
  EXPECT_THAT(PathFinderFast::getNodesUnderPoint(2.0f, 3.0f),
              ElementsAre(ANode(1, 2), ANode(2, 2), ANode(1, 3), ANode(2, 3)));
  EXPECT_THAT(PathFinderFast::getNodesUnderPoint(2.0f, 3.5f), ElementsAre(ANode(1, 3), ANode(2, 3)));
  EXPECT_THAT(PathFinderFast::getNodesUnderPoint(2.5f, 3.0f), ElementsAre(ANode(2, 2), ANode(2, 3)));
  EXPECT_THAT(PathFinderFast::getNodesUnderPoint(2.5f, 3.25f), ElementsAre(ANode(2, 3)));
  EXPECT_THAT(PathFinderFast::getNodesUnderPoint(0.5f, 0.0f), ElementsAre(ANode(0, -1), ANode(0, 0)));
}

TEST(SmoothingTest, LineFunctions) {
  const PointF a(0.5f, 0.5f), b(4.5f, 2.5f);
  const auto yOfX = MathUtilX::getLineFunc(a, b, 0);
  const auto xOfY = MathUtilX::getLineFunc(a, b, 1);
  EXPECT_FLOAT_EQ(yOfX(2.5f), 1.5f);
  EXPECT_FLOAT_EQ(xOfY(1.5f), 2.5f);
  EXPECT_FALSE(MathUtilX::getLineFunc(a, b, 2));

  const PointF top(1.5f, 0.5f), bottom(1.5f, 7.5f);
  EXPECT_EQ(MathUtilX::getLineFunc(top, bottom, 1)(3.0f), 1.5f);
  EXPECT_FALSE(MathUtilX::getLineFunc(top, bottom, 5));
  const PointF left(0.5f, 2.5f), right(6.5f, 2.5f);
  EXPECT_EQ(MathUtilX::getLineFunc(left, right, 0)(3.0f), 2.5f);
  EXPECT_FALSE(MathUtilX::getLineFunc(left, right, -1));

  for (auto [p, q, type] : std::vector<std::tuple<PointF, PointF, int>>{{top, bottom, 0}, {left, right, 1}}) {
    try {
      MathUtilX::getLineFunc(p, q, type);
      ADD_FAILURE() << "no error for type " << type;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "两点所确定直线垂直于y轴，不能根据x值得到y值");
    }
  }
}

TEST(SmoothingTest, LineFunctionRoundsEveryOperationToFloat) {
  // Over lines between cell centres and the x values that line of sight samples, a × x + b rounded after
  // the product must be what comes out; a fused multiply-add gives a different float for some of them,
  // which would move samples between cells.
  int differing = 0;
  for (int x1 = 0; x1 < 12; x1++) {
    for (int y2 = 1; y2 < 12; y2++) {
      const PointF p(x1 + 0.5f, 0.5f), q(17.5f, y2 + 0.5f);
      const float a = (p.y - q.y) / (p.x - q.x);
      const float b = p.y - a * p.x;
      const auto line = MathUtilX::getLineFunc(p, q, 0);
      for (int k = x1 + 1; k <= 17; k++) {
        const float x = static_cast<float>(k);
        const float product = a * x;
        const float unfused = product + b;
        if (std::fma(a, x, b) != unfused) differing++;
        ASSERT_EQ(line(x), unfused) << x1 << " " << y2 << " " << k;
      }
    }
  }
  EXPECT_GT(differing, 0);
}

TEST(DrawingTest, PointsAndTheirPackedForm) {
  EXPECT_EQ(Point(0x00050003), Point(3, 5));
  EXPECT_EQ(Point(static_cast<int32_t>(0xFFFEFFFFu)), Point(65535, -2));
  Point p(3, 4);
  p.Offset(-3, -4);
  EXPECT_TRUE(p.IsEmpty());
  EXPECT_FALSE(Point(0, 1).IsEmpty());
  EXPECT_EQ(Point(6, 3).GetHashCode(), 5);
  EXPECT_EQ(std::hash<Point>{}(Point(6, 3)), 5u);
  EXPECT_TRUE(PointF().IsEmpty());
  EXPECT_FALSE(PointF(0.0f, 0.5f).IsEmpty());
  EXPECT_EQ(PointF(1.5f, 2.0f), PointF(1.5f, 2.0f));
  EXPECT_EQ(ANode(2, 3).x, 2);
}

}  // namespace
}  // namespace pathfindingtest

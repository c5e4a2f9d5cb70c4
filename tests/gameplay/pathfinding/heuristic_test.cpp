// The distance estimate of every formula and the tie breaker.

#include "gameplay/pathfinding/heuristic.h"

#include <gtest/gtest.h>

#include <vector>

namespace pathfindingtest {
namespace {

using gameplay::AStar::ApplyTieBreaker;
using gameplay::AStar::Heuristic;
using gameplay::AStar::HeuristicFormula;
using gameplay::AStar::TieBreakerCross;

TEST(HeuristicTest, EveryFormula) {
  struct Case {
    HeuristicFormula formula;
    int e, x, y, ex, ey, h;
  };
  const auto F = [](int v) { return static_cast<HeuristicFormula>(v); };
  for (const Case& c : std::vector<Case>{
           {HeuristicFormula::Manhattan, 2, 1, 1, 4, 5, 14},
           {HeuristicFormula::MaxDXDY, 2, 1, 1, 4, 5, 8},
           {HeuristicFormula::DiagonalShortCut, 2, 1, 1, 4, 5, 14},
           {HeuristicFormula::DiagonalShortCut, 3, 9, 2, 4, 5, 24},
           {HeuristicFormula::Euclidean, 2, 1, 1, 4, 5, 10},
           {HeuristicFormula::Euclidean, 3, 0, 0, 1, 1, 4},  // 3 × 1.414… truncated
           {HeuristicFormula::EuclideanNoSQR, 2, 1, 1, 4, 5, 50},
           // dx 3, dy 4: o = 1, d = |(7 − 1) / 2| = 3; e × (3 + 1 + 3 + 4)
           {HeuristicFormula::Custom1, 2, 1, 1, 4, 5, 22},
           // dx 0, dy 5: o = 5, d = 0; e × (0 + 5 + 0 + 5)
           {HeuristicFormula::Custom1, 1, 4, 0, 4, 5, 10},
           {F(0), 2, 1, 1, 4, 5, 14},  // outside the enumeration: Manhattan
           {F(9), 1, 7, 7, 0, 0, 14},
           {HeuristicFormula::Manhattan, 2, 4, 5, 4, 5, 0},
           {HeuristicFormula::Manhattan, 0, 1, 1, 4, 5, 0},
       }) {
    EXPECT_EQ(Heuristic(c.formula, c.e, c.x, c.y, c.ex, c.ey), c.h)
        << static_cast<int>(c.formula) << " e " << c.e << " (" << c.x << "," << c.y << ")";
  }
}

TEST(HeuristicTest, TieBreakerAddsAThousandthOfTheCrossProductTruncated) {
  // Expanded cell (3, 1), end (0, 0), start (1, 4): |3 × 4 − 1 × 1| = 11.
  EXPECT_EQ(TieBreakerCross(3, 1, {1, 4}, {0, 0}), 11);
  EXPECT_EQ(ApplyTieBreaker(14, 11), 14);
  EXPECT_EQ(ApplyTieBreaker(14, 999), 14);
  EXPECT_EQ(ApplyTieBreaker(14, 1000), 15);
  EXPECT_EQ(ApplyTieBreaker(14, 2500), 16);
  // On the straight line from start to end the product is 0.
  EXPECT_EQ(TieBreakerCross(2, 8, {1, 4}, {0, 0}), 0);
}

}  // namespace
}  // namespace pathfindingtest

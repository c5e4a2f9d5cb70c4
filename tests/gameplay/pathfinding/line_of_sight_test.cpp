// The smoothing's shortcut for certainly blocked segments against the word-for-word line of sight, where
// float rounding is largest: coordinates up to 32767 and slopes next to the row boundaries that the
// shortcut keeps clear of.

#include "gameplay/pathfinding/line_of_sight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gameplay/pathfinding/drawing.h"
#include "support/pathfinding/oracle_path_finder.h"
#include "tests/gameplay/pathfinding/grids.h"

namespace pathfindingtest {
namespace {

using gameplay::AStar::ByteGrid;
using gameplay::AStar::oracle::OracleHasBarrier;

// A grid `length` cells along one axis and `width` across it, walls at `percent`.
ByteGrid Strip(Rng& rng, bool alongX, int32_t length, int32_t width, int percent) {
  ByteGrid grid(alongX ? length : width, alongX ? width : length);
  for (int32_t x = 0; x < grid.XExtent(); x++)
    for (int32_t y = 0; y < grid.YExtent(); y++)
      grid(x, y) = rng.Chance(percent) ? 0 : 1;
  return grid;
}

// The other end's offset along the segment's longer axis and across it; mostly slopes at the shortcut's
// margins.
std::pair<int32_t, int32_t> Offset(Rng& rng, int32_t maxAcross) {
  const int32_t along = 1 + rng.Below(rng.Chance(80) ? 40 : 400);
  int32_t across = 0;
  switch (rng.Below(6)) {
    case 0:
      across = along * 9 / 10;
      break;  // just under the 0.9 limit of the first sample
    case 1:
      across = along - 1;
      break;  // almost diagonal
    case 2:
      across = along / 3;
      break;  // second sample on a row boundary at slope 1/3
    case 3:
      across = along / 5;
      break;  // third sample on a row boundary at slope 1/5
    case 4:
      across = along;
      break;  // exact diagonal
    default:
      across = rng.Below(along + 1);
      break;
  }
  across = std::min(across, maxAcross);
  return {along * (rng.Chance(50) ? 1 : -1), across * (rng.Chance(50) ? 1 : -1)};
}

TEST(LineOfSightTest, CertainlyBlockedSegmentsAreBlockedAndSamplingMatchesTheOracle) {
  Rng rng(31);
  int claims = 0, checked = 0;
  for (const bool alongX : {true, false}) {
    for (const int percent : {5, 15, 30}) {
      const ByteGrid grid = Strip(rng, alongX, 32768, 24, percent);
      for (int k = 0; k < 1500; k++) {
        // Ends near the far edge, where coordinates (and float errors) are largest, and anywhere.
        const int32_t a0 = rng.Chance(60) ? 32767 - rng.Below(500) : rng.Below(32768);
        const int32_t a1 = rng.Below(24);
        auto [along, across] = Offset(rng, 23);
        int32_t b0 = std::clamp(a0 + along, 0, 32767);
        int32_t b1 = a1 + across;
        if (b1 < 0 || b1 > 23) b1 = a1 - across;
        if (b1 < 0 || b1 > 23) continue;
        const int32_t ax = alongX ? a0 : a1, ay = alongX ? a1 : a0;
        const int32_t bx = alongX ? b0 : b1, by = alongX ? b1 : b0;
        const bool oracle = OracleHasBarrier(grid, ax, ay, bx, by);
        checked++;
        ASSERT_EQ(gameplay::AStar::los::HasBarrier(grid, ax, ay, bx, by), oracle)
            << ax << "," << ay << " -> " << bx << "," << by;
        if (gameplay::AStar::los::SurelyBlocked(grid, ax, ay, bx, by)) {
          claims++;
          ASSERT_TRUE(oracle) << ax << "," << ay << " -> " << bx << "," << by << " claimed blocked";
        }
      }
    }
  }
  EXPECT_GT(claims, checked / 4);  // the shortcut decides a good share
}

// The shortcut's premise: between cell centres with coordinates below 32768, the float line of
// MathUtilX::getLineFunc stays within 0.02 of the exact line at every sample of the longer axis.
TEST(LineOfSightTest, FloatLineStaysWithinTheShortcutsMarginOfTheExactLine) {
  using gameplay::Drawing::MathUtilX;
  using gameplay::Drawing::PointF;
  Rng rng(3);
  double worst = 0;
  for (int k = 0; k < 4000; k++) {
    const int32_t x1 = rng.Chance(50) ? 32767 - rng.Below(64) : rng.Below(32768);
    const int32_t y1 = rng.Chance(50) ? 32767 - rng.Below(64) : rng.Below(32768);
    const int32_t d = 1 + rng.Below(rng.Chance(70) ? 64 : 4000);
    const int32_t t = rng.Below(d) * (rng.Chance(50) ? 1 : -1);
    const int32_t x2 = std::clamp(x1 + (rng.Chance(50) ? d : -d), 0, 32767);
    const int32_t y2 = std::clamp(y1 + t, 0, 32767);
    if (x1 == x2 || std::abs(y2 - y1) >= std::abs(x2 - x1)) continue;
    const PointF p(x1 + 0.5f, y1 + 0.5f), q(x2 + 0.5f, y2 + 0.5f);
    const bool swap = rng.Chance(50);  // x as a function of y, on the mirrored segment
    const auto line = swap ? MathUtilX::getLineFunc(PointF(p.y, p.x), PointF(q.y, q.x), 1)
                           : MathUtilX::getLineFunc(p, q, 0);
    const int32_t lo = std::min(x1, x2), hi = std::max(x1, x2);
    for (int32_t s = lo + 1; s <= hi; s += 1 + (hi - lo) / 50) {
      const double exact =
          (y1 + 0.5) + (s - (x1 + 0.5)) * (static_cast<double>(y2) - y1) / (static_cast<double>(x2) - x1);
      worst = std::max(worst, std::abs(static_cast<double>(line(static_cast<float>(s))) - exact));
    }
  }
  EXPECT_LT(worst, 0.02);
  RecordProperty("worst", std::to_string(worst));
}

TEST(LineOfSightTest, ShortcutNeverClaimsAClearSegmentOnSmallGrids) {
  Rng rng(77);
  for (int g = 0; g < 40; g++) {
    const int32_t side = 3 + rng.Below(30);
    const ByteGrid grid =
        RandomGrid(rng, side, side, rng.Chance(30) ? GridKind::Maze : GridKind::Cluttered, rng.Below(35));
    for (int k = 0; k < 400; k++) {
      const int32_t ax = rng.Below(side), ay = rng.Below(side), bx = rng.Below(side), by = rng.Below(side);
      if (gameplay::AStar::los::SurelyBlocked(grid, ax, ay, bx, by)) {
        ASSERT_TRUE(OracleHasBarrier(grid, ax, ay, bx, by)) << ax << "," << ay << " -> " << bx << "," << by;
      }
    }
  }
  // Cells outside the grid count as blocked for both; the same cell is never a barrier.
  const ByteGrid grid = GridFromRows({"...", "...", "..."});
  EXPECT_FALSE(gameplay::AStar::los::SurelyBlocked(grid, 1, 1, 1, 1));
  EXPECT_TRUE(gameplay::AStar::los::SurelyBlocked(grid, 1, 1, 5, 1));
  EXPECT_TRUE(OracleHasBarrier(grid, 1, 1, 5, 1));
}

}  // namespace
}  // namespace pathfindingtest

#include "gameplay/pathfinding/line_of_sight.h"

#include <algorithm>
#include <cstdlib>

namespace gameplay::AStar::los {

bool HasBarrier(const ByteGrid& grid, int32_t startX, int32_t startY, int32_t endX, int32_t endY) {
  if (startX == endX && startY == endY) return false;
  const CellReader cells(grid);
  if (cells.Blocked(endX, endY)) return true;

  // Cell centres and the line through them, with the operations of MathUtilX::getLineFunc. The samples
  // along the longer axis are lo + 0.5 (not whole), then lo + 1 to hi (whole).
  const float x1 = static_cast<float>(startX) + 0.5f;
  const float y1 = static_cast<float>(startY) + 0.5f;
  const float x2 = static_cast<float>(endX) + 0.5f;
  const float y2 = static_cast<float>(endY) + 0.5f;

  if (std::abs(endX - startX) > std::abs(endY - startY)) {
    // y as a function of x; the x values differ here.
    const bool horizontal = y1 == y2;
    const float a = horizontal ? 0.0f : (y1 - y2) / (x1 - x2);
    const float b = horizontal ? 0.0f : y1 - a * x1;
    auto yAt = [=](float x) { return horizontal ? y1 : a * x + b; };
    const int32_t lo = std::min(startX, endX);
    const int32_t hi = std::max(startX, endX);
    if (cells.BlockedUnder(lo, false, yAt(static_cast<float>(lo) + 0.5f))) return true;
    for (int32_t k = lo + 1; k <= hi; k++) {
      if (cells.BlockedUnder(k, true, yAt(static_cast<float>(k)))) return true;
    }
  } else {
    // x as a function of y; the y values differ here.
    const bool vertical = x1 == x2;
    const float a = vertical ? 0.0f : (y1 - y2) / (x1 - x2);
    const float b = vertical ? 0.0f : y1 - a * x1;
    auto xAt = [=](float y) { return vertical ? x1 : (y - b) / a; };
    const int32_t lo = std::min(startY, endY);
    const int32_t hi = std::max(startY, endY);
    if (cells.BlockedUnderColumn(xAt(static_cast<float>(lo) + 0.5f), lo, false)) return true;
    for (int32_t k = lo + 1; k <= hi; k++) {
      if (cells.BlockedUnderColumn(xAt(static_cast<float>(k)), k, true)) return true;
    }
  }
  return false;
}

bool SurelyBlocked(const ByteGrid& grid, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  PathFinderNode a, b;
  a.X = ax, a.Y = ay, b.X = bx, b.Y = by;
  const CellReader cells(grid);
  const SegmentEnds ends(cells, PathNodes{a, b});
  return ends.SurelyBlocked(a, 0, b, 1);
}

}  // namespace gameplay::AStar::los

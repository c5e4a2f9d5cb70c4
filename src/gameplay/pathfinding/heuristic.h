#pragma once
// The distance estimate of both searches and its tie breaker.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gameplay/pathfinding/path_finder_types.h"

namespace gameplay::AStar {

// H for the cell (x, y) against the end (ex, ey) with the estimate factor e; conversions to an integer
// truncate toward zero. A formula outside the enumeration counts as Manhattan.
//
// The tie breaker adds a thousandth of the cross product of (expanded cell − end) and (start − end).
inline int32_t Heuristic(HeuristicFormula formula, int32_t e, int32_t x, int32_t y, int32_t ex, int32_t ey) {
  // Coordinates stay below 2^16, so differences and their squares fit comfortably.
  const int64_t dx = std::llabs(static_cast<int64_t>(x) - ex);
  const int64_t dy = std::llabs(static_cast<int64_t>(y) - ey);
  switch (formula) {
    case HeuristicFormula::MaxDXDY:
      return Mul32(e, static_cast<int32_t>(dx > dy ? dx : dy));
    case HeuristicFormula::Euclidean:
      return TruncToInt32(e * std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    case HeuristicFormula::EuclideanNoSQR:
      return TruncToInt32(e * static_cast<double>(dx * dx + dy * dy));
    case HeuristicFormula::Custom1: {
      const int32_t adx = static_cast<int32_t>(dx);
      const int32_t ady = static_cast<int32_t>(dy);
      const int32_t orthogonal = std::abs(adx - ady);
      const int32_t diagonal = std::abs(((adx + ady) - orthogonal) / 2);
      return Mul32(e, diagonal + orthogonal + adx + ady);
    }
    case HeuristicFormula::DiagonalShortCut:  // 2e × diagonal + e × (straight − 2 × diagonal)
    case HeuristicFormula::Manhattan:
    default:
      return Mul32(e, static_cast<int32_t>(dx + dy));
  }
}

inline int64_t TieBreakerCross(int32_t cx, int32_t cy, Point2D start, Point2D end) {
  const int64_t dx1 = static_cast<int64_t>(cx) - end.X;
  const int64_t dy1 = static_cast<int64_t>(cy) - end.Y;
  const int64_t dx2 = static_cast<int64_t>(start.X) - end.X;
  const int64_t dy2 = static_cast<int64_t>(start.Y) - end.Y;
  return std::llabs(dx1 * dy2 - dx2 * dy1);
}

inline int32_t ApplyTieBreaker(int32_t h, int64_t cross) {
  return TruncToInt32(h + static_cast<double>(cross) * 0.001);
}

}  // namespace gameplay::AStar

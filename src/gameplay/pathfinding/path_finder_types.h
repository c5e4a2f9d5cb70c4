#pragma once
// Records, enumerations and direction tables shared by both searches.

#include <cstdint>
#include <functional>

namespace gameplay::AStar {

// G: cost from the start; H: estimate to the end; F = G + H; (X, Y) the cell, (PX, PY) its parent cell.
// A start node is its own parent.
struct PathFinderNode {
  int32_t F = 0;
  int32_t G = 0;
  int32_t H = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t PX = 0;
  int32_t PY = 0;

  bool operator==(const PathFinderNode&) const = default;
};

// One record per location of the fast search's calc grid. Status: 0 untouched in this search, 1 open,
// 2 closed.
struct PathFinderNodeFast {
  int32_t F = 0;
  int32_t G = 0;
  uint16_t PX = 0;
  uint16_t PY = 0;
  uint8_t Status = 0;

  bool operator==(const PathFinderNodeFast&) const = default;
};

enum class PathFinderNodeType : int32_t { Start = 1, End = 2, Open = 4, Close = 8, Current = 16, Path = 32 };

enum class HeuristicFormula : int32_t {
  Manhattan = 1,
  MaxDXDY = 2,
  DiagonalShortCut = 3,
  Euclidean = 4,
  EuclideanNoSQR = 5,
  Custom1 = 6,
};

struct Point2D {
  int32_t X = 0;
  int32_t Y = 0;

  bool operator==(const Point2D&) const = default;
};

struct Point3D {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Z = 0;

  bool operator==(const Point3D&) const = default;
};

// Search observer: (fromX, fromY, x, y, type, totalCost, cost).
using PathFinderDebugHandler = std::function<void(int32_t fromX, int32_t fromY, int32_t x, int32_t y,
                                                  PathFinderNodeType type, int32_t totalCost, int32_t cost)>;

// (x step, y step). The first four rows are the 4-direction table; rows 4 to 7 are the diagonals.
inline constexpr int8_t kDirections[8][2] = {{0, -1}, {1, 0}, {0, 1},  {-1, 0},
                                             {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
inline constexpr int kDiagonalRowStart = 4;

// C#-style 32-bit arithmetic: sums of costs wrap instead of being undefined.
constexpr int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t Sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t Mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Truncation toward zero of a double; values outside the 32-bit range (and NaN) give INT32_MIN, as the
// x86 conversion instruction does, instead of being undefined.
constexpr int32_t TruncToInt32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The step cost into a cell of the given walkability value; a heavy diagonal costs 2.41 times as much.
constexpr int32_t StepCost(uint8_t cellValue, bool heavyDiagonal) {
  return heavyDiagonal ? static_cast<int32_t>(cellValue * 2.41) : cellValue;
}

}  // namespace gameplay::AStar

#pragma once
// Line of sight on the walkability grid as the smoothing tests it (PathFinderFast::hasBarrier), and the
// exact shortcut that settles most of the smoothing's candidate segments without sampling them. Internal
// to the path finding module; the tests check the shortcut against the word-for-word line of sight.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gameplay/pathfinding/grid.h"
#include "gameplay/pathfinding/path_finder_base.h"

namespace gameplay::AStar::los {

// Truncation toward zero; INT32_MIN for values beyond the 32-bit range and NaN.
inline int32_t TruncCoordinate(float v) {
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// fmod(v, 1) == 0, without the library call: a finite float is whole when it survives truncation to an
// integer; every float beyond 2^31 in size is whole.
inline bool IsWhole(float v) {
  if (v > -2147483648.0f && v < 2147483648.0f) return static_cast<float>(static_cast<int32_t>(v)) == v;
  return std::isfinite(v);
}

// Reads cells for line of sight: outside the grid counts as blocked.
class CellReader {
 public:
  explicit CellReader(const ByteGrid& grid)
      : cells_(grid.Data()), xExtent_(static_cast<uint32_t>(grid.XExtent())), yExtent_(grid.YExtent()) {}
  bool Blocked(int64_t x, int64_t y) const {
    if (static_cast<uint64_t>(x) >= xExtent_ || static_cast<uint64_t>(y) >= static_cast<uint64_t>(yExtent_))
      return true;
    return cells_[static_cast<size_t>(x) * static_cast<size_t>(yExtent_) + static_cast<size_t>(y)] == 0;
  }
  // The cells getNodesUnderPoint(x, y) lists, for an x whose wholeness is already known.
  bool BlockedUnder(int64_t ix, bool xWhole, float y) const {
    const bool yWhole = IsWhole(y);
    const int64_t iy = TruncCoordinate(y);
    if (xWhole && yWhole)
      return Blocked(ix - 1, iy - 1) || Blocked(ix, iy - 1) || Blocked(ix - 1, iy) || Blocked(ix, iy);
    if (xWhole) return Blocked(ix - 1, iy) || Blocked(ix, iy);
    if (yWhole) return Blocked(ix, iy - 1) || Blocked(ix, iy);
    return Blocked(ix, iy);
  }
  // The same with the roles of x and y swapped: y's wholeness known, x computed.
  bool BlockedUnderColumn(float x, int64_t iy, bool yWhole) const {
    const bool xWhole = IsWhole(x);
    const int64_t ix = TruncCoordinate(x);
    if (xWhole && yWhole)
      return Blocked(ix - 1, iy - 1) || Blocked(ix, iy - 1) || Blocked(ix - 1, iy) || Blocked(ix, iy);
    if (xWhole) return Blocked(ix - 1, iy) || Blocked(ix, iy);
    if (yWhole) return Blocked(ix, iy - 1) || Blocked(ix, iy);
    return Blocked(ix, iy);
  }

 private:
  const uint8_t* cells_;
  uint32_t xExtent_;
  int32_t yExtent_;
};

// Whether hasBarrier(a, b) is certainly true because a cell it certainly samples is blocked; false
// means "not known", never "clear". Most candidates of the smoothing's line-of-sight pass are settled
// here from a few cells next to the two ends, without sampling the segment.
//
// Which cells are certain. Take a segment whose longer axis is x (|dx| = D > |dy|) and one of its ends
// E. The m-th sample from E along x (m = 1 ... D) lies on the column boundary m − 0.5 columns from E's
// centre, toward the other end, where the exact line is v = (D + (2m − 1) T) / (2D) rows off E's row,
// T being the other end's row minus E's row, signed toward the other end's column. The float line is
// within 0.02 of the exact one for coordinates below 32768 (a handful of roundings of values below
// 2^16, each at most 2^-24 relative). So when v lies at least 0.05 from a whole number, the sample's
// row is E's row plus ⌊v⌋, it is not whole, and its two cells are the ones on either side of that
// boundary in that row. The same holds with x and y swapped. On an exact diagonal the arithmetic is
// exact (slope ±1, halves below 2^17) and the m-th sample is the corner m cells along it: the 2 × 2
// block around that corner is sampled.
// Bit (dy + 1) * 3 + (dx + 1) of a 3 × 3 neighbourhood mask: the cell at offset (dx, dy).
constexpr uint16_t NeighbourBit(int32_t dx, int32_t dy) {
  return static_cast<uint16_t>(1u << ((dy + 1) * 3 + (dx + 1)));
}
// The cell, its two orthogonal neighbours toward (sx, sy) and the diagonal one.
constexpr uint16_t CornerBits(int32_t sx, int32_t sy) {
  return static_cast<uint16_t>(NeighbourBit(0, 0) | NeighbourBit(sx, 0) | NeighbourBit(0, sy) |
                               NeighbourBit(sx, sy));
}

class SegmentEnds {
 public:
  static constexpr int kSamplesPerEnd = 3;

  // The nodes whose segments will be tested; their 3 × 3 neighbourhoods are read once, since the first
  // sample at an end lies within its end's neighbourhood.
  SegmentEnds(const CellReader& cells, const PathNodes& nodes) : cells_(cells) {
    masks_.reserve(nodes.size());
    for (const PathFinderNode& n : nodes)
      masks_.push_back(Neighbourhood(n.X, n.Y));
  }
  // For the nodes at indices a and b of the list.
  bool SurelyBlocked(const PathFinderNode& a, size_t ia, const PathFinderNode& b, size_t ib) const {
    const int32_t dx = b.X - a.X, dy = b.Y - a.Y;
    const int32_t adx = std::abs(dx), ady = std::abs(dy);
    // The first sample next to each end, from the neighbourhood masks: the cells it reads, by the
    // direction from that end to the other (x-axis segments with |dy| below 0.9 |dx|, y-axis ones
    // likewise, exact diagonals; others are not certain).
    int direction;
    if (adx > ady) {
      direction = 10 * ady < 9 * adx ? (dx > 0 ? kEast : kWest) : kUnsure;
    } else if (ady > adx) {
      direction = 10 * adx < 9 * ady ? (dy > 0 ? kSouth : kNorth) : kUnsure;
    } else {
      if (adx == 0) return false;  // the same cell: never a barrier
      direction = kDiagonal + (dx > 0 ? 1 : 0) + (dy > 0 ? 2 : 0);
    }
    if (!InRange(a) || !InRange(b)) return false;
    if (direction != kUnsure && ((masks_[ia] & kFirstSample[direction]) != 0 ||
                                 (masks_[ib] & kFirstSample[Opposite(direction)]) != 0))
      return true;
    // b's end first: in the smoothing b is the earlier node, where blocked samples mostly lie.
    return FurtherBlocked(b.X, b.Y, a.X, a.Y) || FurtherBlocked(a.X, a.Y, b.X, b.Y);
  }

 private:
  // Bit (dy + 1) * 3 + (dx + 1) set when the cell at that offset is blocked.
  uint16_t Neighbourhood(int32_t x, int32_t y) const {
    uint16_t mask = 0;
    for (int32_t dy = -1; dy <= 1; dy++)
      for (int32_t dx = -1; dx <= 1; dx++)
        if (cells_.Blocked(static_cast<int64_t>(x) + dx, static_cast<int64_t>(y) + dy))
          mask |= static_cast<uint16_t>(1u << ((dy + 1) * 3 + (dx + 1)));
    return mask;
  }

  // v = num / (2d) for the m-th sample, split into its whole part and remainder; false when too near a
  // row boundary to be sure. |v| stays below m, so a few steps find the whole part.
  static bool CertainOffset(int32_t d, int32_t t, int32_t m, int32_t* whole) {
    const int64_t twoD = 2 * static_cast<int64_t>(d);
    int64_t rem = static_cast<int64_t>(d) + static_cast<int64_t>(2 * m - 1) * t;
    int32_t w = 0;
    while (rem < 0)
      rem += twoD, w--;
    while (rem >= twoD)
      rem -= twoD, w++;
    if (10 * rem < d || 10 * (twoD - rem) < d) return false;
    *whole = w;
    return true;
  }

  enum : int {
    kEast,
    kWest,
    kSouth,
    kNorth,
    kDiagonal,
    kUnsure = 8
  };  // diagonals: kDiagonal + (dx > 0) + 2 (dy > 0)
  static constexpr uint16_t kFirstSample[8] = {
      static_cast<uint16_t>(NeighbourBit(0, 0) | NeighbourBit(1, 0)),
      static_cast<uint16_t>(NeighbourBit(0, 0) | NeighbourBit(-1, 0)),
      static_cast<uint16_t>(NeighbourBit(0, 0) | NeighbourBit(0, 1)),
      static_cast<uint16_t>(NeighbourBit(0, 0) | NeighbourBit(0, -1)),
      CornerBits(-1, -1),
      CornerBits(1, -1),
      CornerBits(-1, 1),
      CornerBits(1, 1),
  };
  static constexpr int Opposite(int direction) {
    return direction < kDiagonal ? (direction ^ 1) : kDiagonal + (3 - (direction - kDiagonal));
  }
  static bool InRange(const PathFinderNode& n) {
    return static_cast<uint32_t>(n.X) <= 32767u && static_cast<uint32_t>(n.Y) <= 32767u;
  }

  // The second and later certain samples next to end e.
  bool FurtherBlocked(int32_t ex, int32_t ey, int32_t ox, int32_t oy) const {
    const int32_t dx = ox - ex, dy = oy - ey;
    const int32_t adx = std::abs(dx), ady = std::abs(dy);
    const int32_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    if (adx == ady) {
      for (int32_t m = 2; m <= std::min(adx, kSamplesPerEnd); m++) {
        const int32_t x0 = ex + (m - 1) * sx, y0 = ey + (m - 1) * sy;
        if (cells_.Blocked(x0, y0) || cells_.Blocked(x0 + sx, y0) || cells_.Blocked(x0, y0 + sy) ||
            cells_.Blocked(x0 + sx, y0 + sy))
          return true;
      }
      return false;
    }
    const bool alongX = adx > ady;
    const int32_t d = alongX ? adx : ady;
    const int32_t t = alongX ? dy : dx;
    const int32_t s = alongX ? sx : sy;
    for (int32_t m = 2; m <= std::min(d, kSamplesPerEnd); m++) {
      int32_t w = 0;
      if (!CertainOffset(d, t, m, &w)) continue;
      if (alongX) {
        if (cells_.Blocked(ex + (m - 1) * s, ey + w) || cells_.Blocked(ex + m * s, ey + w)) return true;
      } else {
        if (cells_.Blocked(ex + w, ey + (m - 1) * s) || cells_.Blocked(ex + w, ey + m * s)) return true;
      }
    }
    return false;
  }

  const CellReader& cells_;
  std::vector<uint16_t> masks_;
};

// Samples the segment between the two cell centres; cells outside the grid count as blocked.
bool HasBarrier(const ByteGrid& grid, int32_t startX, int32_t startY, int32_t endX, int32_t endY);

// SegmentEnds for one segment, for tests.
bool SurelyBlocked(const ByteGrid& grid, int32_t ax, int32_t ay, int32_t bx, int32_t by);

}  // namespace gameplay::AStar::los

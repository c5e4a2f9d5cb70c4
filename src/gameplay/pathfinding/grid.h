#pragma once
// Two-dimensional grids indexed [x, y], x first: element [x, y] is stored at x × (extent of y) + y.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gameplay::AStar {

template <class T>
class Grid2D {
 public:
  Grid2D() = default;
  // Negative extents count as 0.
  Grid2D(int32_t xExtent, int32_t yExtent)
      : xExtent_(xExtent > 0 ? xExtent : 0),
        yExtent_(yExtent > 0 ? yExtent : 0),
        cells_(static_cast<size_t>(xExtent_) * static_cast<size_t>(yExtent_), T{}) {}

  // Extent of dimension 0 (x) or 1 (y).
  int32_t GetLength(int dimension) const { return dimension == 0 ? xExtent_ : yExtent_; }
  int32_t XExtent() const { return xExtent_; }
  int32_t YExtent() const { return yExtent_; }
  size_t Size() const { return cells_.size(); }
  bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < xExtent_ && y < yExtent_; }

  T& operator()(int32_t x, int32_t y) { return cells_[Index(x, y)]; }
  const T& operator()(int32_t x, int32_t y) const { return cells_[Index(x, y)]; }
  // The value at [x, y], or `outside` for a cell beyond the grid.
  T At(int64_t x, int64_t y, T outside = T{}) const {
    return Contains(x, y) ? cells_[Index(static_cast<int32_t>(x), static_cast<int32_t>(y))] : outside;
  }

  const T* Data() const { return cells_.data(); }
  T* Data() { return cells_.data(); }

 private:
  size_t Index(int32_t x, int32_t y) const {
    return static_cast<size_t>(x) * static_cast<size_t>(yExtent_) + static_cast<size_t>(y);
  }

  int32_t xExtent_ = 0;
  int32_t yExtent_ = 0;
  std::vector<T> cells_;
};

// Walkability: 0 blocked, any other value passable at that cost per step into the cell.
using ByteGrid = Grid2D<uint8_t>;
// Extra cost per cell for the fast search (see PathFinderFast::GetPunishNum).
using PunishGrid = Grid2D<int32_t>;

}  // namespace gameplay::AStar

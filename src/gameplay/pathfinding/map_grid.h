#pragma once
// The walkability grid of one map and the two path requests over it: what MapTool does, without the
// engine, so that tools and tests can use it directly.

#include <cstdint>
#include <optional>
#include <string>

#include "gameplay/pathfinding/grid.h"
#include "gameplay/pathfinding/path_finder_base.h"

namespace gameplay {

class MapGrid {
 public:
  // Largest width or height Init accepts: a map of 4096 × 4096 cells already holds 16 MiB of grid and
  // needs 256 MiB of fast-search records.
  static constexpr int32_t kMaxSize = 4096;

  // 2 to the power ⌈log2(size)⌉, log2 taken in double precision as ln(size) / ln(2).
  static int32_t SideFor(int32_t size);

  // Builds a new, fully blocked side × side grid, side being the larger SideFor of the two sizes.
  // Returns false and changes nothing when a size is below 1 or above kMaxSize.
  bool Init(int32_t widthNum, int32_t heightNum);
  // Opens (canPass not 0) or blocks one cell. Returns false for a cell outside the grid.
  bool UpdateMap(int32_t x, int32_t y, int32_t canPass);

  // Path texts; the empty text when there is no path, when Init has not run, or when a cell lies
  // outside the grid.
  std::string FindPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const;
  std::string FindFastPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const;

  // "|" then X "_" Y for every node in order; the empty text for nothing.
  static std::string PathText(const std::optional<AStar::PathNodes>& path);

  bool Initialized() const { return initialized_; }
  bool Contains(int32_t x, int32_t y) const { return fixedObstruction.Contains(x, y); }

  AStar::ByteGrid fixedObstruction;
  int32_t gridSizeXNum = 0;
  int32_t gridSizeYNum = 0;
  int32_t width = 0;
  int32_t heigth = 0;

 private:
  bool initialized_ = false;
};

}  // namespace gameplay

#pragma once
// The walkability grid of one map and the two path requests over it: what MapTool does, without the
// engine, so that tools and tests can use it directly.
//
// Scripts send whatever cells they like, so a request must neither block the main thread for seconds
// nor take memory without bound. Two guards, neither of which changes an answer the searches give
// within them:
//   - the connected regions of the grid (regions.h) answer "no path" at once when the end is blocked or
//     lies in another region than the start, where a search would expand every cell it can reach first;
//   - every search has a budget of expanded cells (SearchBudget, kDefaultSearchBudget unless set): past
//     it the search gives up, the request answers "no path", and a warning names the request.
// The grid changes only through Init and UpdateMap, which keep the regions up to date.

#include <cstdint>
#include <optional>
#include <string>

#include "gameplay/pathfinding/grid.h"
#include "gameplay/pathfinding/path_finder_base.h"
#include "gameplay/pathfinding/regions.h"

namespace gameplay {

class MapGrid {
 public:
  // Largest width or height Init accepts: a map of 4096 × 4096 cells already holds 16 MiB of grid and
  // 64 MiB of fast-search regions.
  static constexpr int32_t kMaxSize = 4096;
  // Expanded cells a search may take before it gives up: about a tenth of a second for the fast search
  // and a few hundred megabytes of open and closed entries for the 4-connected one, four times the cells
  // of a 1024 × 1024 map, far more than any path a map screen asks for.
  static constexpr int32_t kDefaultSearchBudget = 1 << 22;

  // 2 to the power ⌈log2(size)⌉, log2 taken in double precision as ln(size) / ln(2).
  static int32_t SideFor(int32_t size);

  // Builds a new, fully blocked side × side grid, side being the larger SideFor of the two sizes.
  // Returns false and changes nothing when a size is below 1 or above kMaxSize.
  bool Init(int32_t widthNum, int32_t heightNum);
  // Opens (canPass not 0) or blocks one cell. Returns false for a cell outside the grid.
  bool UpdateMap(int32_t x, int32_t y, int32_t canPass);

  // The budget of each search in expanded cells (at least 1).
  int32_t SearchBudget() const { return searchBudget_; }
  void SearchBudget(int32_t cells) { searchBudget_ = cells < 1 ? 1 : cells; }

  // Path texts; the empty text when there is no path, when Init has not run, when a cell lies outside
  // the grid, or when the search ran out of budget (with a warning).
  std::string FindPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const;
  std::string FindFastPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const;

  // "|" then X "_" Y for every node in order; the empty text for nothing.
  static std::string PathText(const std::optional<AStar::PathNodes>& path);

  bool Initialized() const { return initialized_; }
  bool Contains(int32_t x, int32_t y) const { return fixedObstruction.Contains(x, y); }

  // Read freely; written only through Init and UpdateMap.
  AStar::ByteGrid fixedObstruction;
  int32_t gridSizeXNum = 0;
  int32_t gridSizeYNum = 0;
  int32_t width = 0;
  int32_t heigth = 0;

 private:
  // Whether the end can be reached under the request's moves; true when a cell lies outside the grid or
  // start equals end, which the searches answer themselves.
  bool MayReach(AStar::Regions& regions, int32_t startX, int32_t startY, int32_t endX, int32_t endY) const;
  // The warning for a search that ran out of budget.
  void WarnBudget(const char* request, int32_t startX, int32_t startY, int32_t endX, int32_t endY) const;

  bool initialized_ = false;
  int32_t searchBudget_ = kDefaultSearchBudget;
  // Questions rebuild them after a change, so they change under const requests.
  mutable AStar::Regions fourRegions_{AStar::Regions::Moves::kFour};
  mutable AStar::Regions eightRegions_{AStar::Regions::Moves::kEight};
};

}  // namespace gameplay

/*
 * Keeps a square walkability grid and answers path requests over it as text. Init must come first;
 * after it, each cell edit goes to the grid and then to both region sets, so that they keep
 * describing the same map. A request asks the regions matching its moves whether the end is
 * reachable, and only then runs a search built for that one call. The resulting nodes become text,
 * and an empty result between two cells of the grid is logged.
 */
#include "gameplay/pathfinding/map_grid.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/log.h"
#include "gameplay/pathfinding/path_finder.h"
#include "gameplay/pathfinding/path_finder_fast.h"

namespace gameplay {

int32_t MapGrid::SideFor(int32_t size) {
  // Rounding the exponent up gives the smallest power of two that holds the size: 100 has log2 of
  // about 6.64, so 7 and a side of 128; size 1 gives exponent 0 and side 1.
  const double exponent = std::ceil(std::log(static_cast<double>(size)) / std::log(2.0));
  return AStar::TruncToInt32(std::pow(2.0, exponent));
}

bool MapGrid::Init(int32_t widthNum, int32_t heightNum) {
  if (widthNum < 1 || heightNum < 1 || widthNum > kMaxSize || heightNum > kMaxSize) return false;
  width = widthNum;
  heigth = heightNum;
  // Both extents take the larger side: 200 × 300 needs 256 and 512, so the grid is 512 × 512.
  // Cells beyond width and heigth therefore exist, blocked until UpdateMap opens them.
  const int32_t side = std::max(SideFor(widthNum), SideFor(heightNum));
  gridSizeXNum = side;
  gridSizeYNum = side;
  fixedObstruction = AStar::ByteGrid(side, side);
  // The fast search's regions follow the map from here, so its first question costs no build; the
  // 4-connected search, meant for small maps, builds its own when first asked.
  fourRegions_.Reset();
  // A new grid holds only zeros, which matches regions that start blocked. The size is read from
  // the grid, so the grid must be replaced first.
  eightRegions_.StartBlocked(fixedObstruction.Size());
  initialized_ = true;
  return true;
}

bool MapGrid::UpdateMap(int32_t x, int32_t y, int32_t canPass) {
  if (!fixedObstruction.Contains(x, y)) return false;
  const uint8_t value = canPass != 0 ? 1 : 0;
  // An unchanged cell returns before the regions are told, so repeated updates cost them nothing.
  // Comparing works because canPass was reduced to 0 or 1.
  if (fixedObstruction(x, y) == value) return true;
  fixedObstruction(x, y) = value;
  fourRegions_.CellChanged(fixedObstruction, x, y);
  eightRegions_.CellChanged(fixedObstruction, x, y);
  return true;
}

std::string MapGrid::FindPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const {
  if (!initialized_ || !MayReach(fourRegions_, startX, startY, endX, endY)) return {};
  AStar::PathFinder finder(&fixedObstruction);
  finder.Diagonals(false);
  finder.Formula(AStar::HeuristicFormula::Manhattan);
  finder.HeuristicEstimate(2);
  finder.ReopenCloseNodes(true);
  finder.SearchLimit(searchBudget_);
  std::string text = PathText(finder.FindPath({startX, startY}, {endX, endY}));
  if (text.empty() && Contains(startX, startY) && Contains(endX, endY))
    WarnBudget("FindPath", startX, startY, endX, endY);
  return text;
}

std::string MapGrid::FindFastPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const {
  if (!initialized_ || !MayReach(eightRegions_, startX, startY, endX, endY)) return {};
  AStar::PathFinderFast finder(&fixedObstruction);
  finder.Formula(AStar::HeuristicFormula::Manhattan);
  finder.Diagonals(true);
  finder.ReopenCloseNodes(true);
  finder.Punish(nullptr);
  finder.HeuristicEstimate(2);
  finder.SearchLimit(searchBudget_);
  finder.MaxNum(std::max(gridSizeXNum, gridSizeYNum));
  finder.EnablePunish(false);
  std::string text = PathText(finder.FindPath(AStar::Point2D{startX, startY}, AStar::Point2D{endX, endY}));
  if (text.empty() && Contains(startX, startY) && Contains(endX, endY))
    WarnBudget("FindFastPath", startX, startY, endX, endY);
  return text;
}

bool MapGrid::MayReach(AStar::Regions& regions, int32_t startX, int32_t startY, int32_t endX,
                       int32_t endY) const {
  // This test also keeps cells outside the grid from reaching the regions.
  if (!Contains(startX, startY) || !Contains(endX, endY) || (startX == endX && startY == endY)) return true;
  return regions.Reachable(fixedObstruction, {startX, startY}, {endX, endY});
}

// Reached only for an end the regions call reachable: the searches are complete, so an empty answer
// there means the budget ran out.
void MapGrid::WarnBudget(const char* request, int32_t startX, int32_t startY, int32_t endX,
                         int32_t endY) const {
  engine::log::Warning("{}: no path from ({}, {}) to ({}, {}) within the search budget of {} expanded cells",
                       request, startX, startY, endX, endY, searchBudget_);
}

std::string MapGrid::PathText(const std::optional<AStar::PathNodes>& path) {
  std::string text;
  if (!path) return text;
  for (const AStar::PathFinderNode& node : *path) {
    // Nodes (3, 4) and (3, 5) give "|3_4|3_5".
    text += '|';
    text += std::to_string(node.X);
    text += '_';
    text += std::to_string(node.Y);
  }
  return text;
}

}  // namespace gameplay

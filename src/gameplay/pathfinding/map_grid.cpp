#include "gameplay/pathfinding/map_grid.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "gameplay/pathfinding/path_finder.h"
#include "gameplay/pathfinding/path_finder_fast.h"

namespace gameplay {

int32_t MapGrid::SideFor(int32_t size) {
  const double exponent = std::ceil(std::log(static_cast<double>(size)) / std::log(2.0));
  return AStar::TruncToInt32(std::pow(2.0, exponent));
}

bool MapGrid::Init(int32_t widthNum, int32_t heightNum) {
  if (widthNum < 1 || heightNum < 1 || widthNum > kMaxSize || heightNum > kMaxSize) return false;
  width = widthNum;
  heigth = heightNum;
  const int32_t side = std::max(SideFor(widthNum), SideFor(heightNum));
  gridSizeXNum = side;
  gridSizeYNum = side;
  fixedObstruction = AStar::ByteGrid(side, side);
  initialized_ = true;
  return true;
}

bool MapGrid::UpdateMap(int32_t x, int32_t y, int32_t canPass) {
  if (!fixedObstruction.Contains(x, y)) return false;
  fixedObstruction(x, y) = canPass != 0 ? 1 : 0;
  return true;
}

std::string MapGrid::FindPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const {
  if (!initialized_) return {};
  AStar::PathFinder finder(&fixedObstruction);
  finder.Diagonals(false);
  finder.Formula(AStar::HeuristicFormula::Manhattan);
  finder.HeuristicEstimate(2);
  finder.ReopenCloseNodes(true);
  finder.SearchLimit(INT32_MAX);
  return PathText(finder.FindPath({startX, startY}, {endX, endY}));
}

std::string MapGrid::FindFastPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const {
  if (!initialized_) return {};
  AStar::PathFinderFast finder(&fixedObstruction);
  finder.Formula(AStar::HeuristicFormula::Manhattan);
  finder.Diagonals(true);
  finder.ReopenCloseNodes(true);
  finder.Punish(nullptr);
  finder.HeuristicEstimate(2);
  finder.SearchLimit(INT32_MAX);
  finder.MaxNum(std::max(gridSizeXNum, gridSizeYNum));
  finder.EnablePunish(false);
  return PathText(finder.FindPath(AStar::Point2D{startX, startY}, AStar::Point2D{endX, endY}));
}

std::string MapGrid::PathText(const std::optional<AStar::PathNodes>& path) {
  std::string text;
  if (!path) return text;
  for (const AStar::PathFinderNode& node : *path) {
    text += '|';
    text += std::to_string(node.X);
    text += '_';
    text += std::to_string(node.Y);
  }
  return text;
}

}  // namespace gameplay

#pragma once
// Word-for-word versions of both searches and of the smoothing, kept as the reference that the
// production engines (path_finder.h, path_finder_fast.h) must match output for output: the
// equivalence tests and the benchmark run both on the same grids. They are slow on purpose: the
// 4-connected search scans its open and closed lists for every neighbour, the fast search clears the
// whole calc grid before every search, and line of sight allocates a cell list per sample.
// Nothing in the game calls them.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/pathfinding/grid.h"
#include "gameplay/pathfinding/path_finder_base.h"
#include "gameplay/pathfinding/priority_queue_b.h"

namespace gameplay::AStar::oracle {

class OraclePathFinder final : public PathFinderBase {
 public:
  explicit OraclePathFinder(const ByteGrid* grid);
  std::optional<PathNodes> FindPath(Point2D start, Point2D end) override;

 private:
  const ByteGrid* mGrid;
  PriorityQueueB<PathFinderNode> mOpen;
  std::vector<PathFinderNode> mClose;
};

class OraclePathFinderFast final : public PathFinderBase {
 public:
  explicit OraclePathFinderFast(const ByteGrid* grid);

  void Diagonals(bool value) override;
  bool Diagonals() const override { return mDiagonals; }
  void Punish(const PunishGrid* value) { mPunish = value; }
  void MaxNum(int32_t value) { mMaxNum = value; }
  void EnablePunish(bool value) { mEnablePunish = value; }
  int32_t GetPunishNum(int32_t x, int32_t y) const;

  std::optional<PathNodes> FindPath(Point2D start, Point2D end) override;

  // The oracle's own calc grid, shared by its instances and grown like the production one.
  static const std::vector<PathFinderNodeFast>& CalcGrid() { return mCalcGrid; }

 private:
  static std::vector<PathFinderNodeFast> mCalcGrid;

  const ByteGrid* mGrid;
  PriorityQueueB<int32_t> mOpen;
  std::vector<PathFinderNode> mClose;
  const int8_t (*mDirection)[2] = kDirections;
  int mDirectionRows = 8;
  const PunishGrid* mPunish = nullptr;
  int32_t mMaxNum = 0;
  bool mEnablePunish = false;
  uint16_t mGridX = 0;
  uint16_t mGridY = 0;
  uint16_t mGridXMinus1 = 0;
  uint16_t mGridYLog2 = 0;
  uint8_t mOpenNodeValue = 1;
  uint8_t mCloseNodeValue = 2;
};

// MapTool's two requests answered by the oracles, configured as MapTool configures its engines (with no
// search limit): the texts MapGrid must give.
std::string OracleMapToolPath(const ByteGrid& grid, Point2D start, Point2D end);
std::string OracleMapToolFastPath(const ByteGrid& grid, Point2D start, Point2D end);

std::optional<PathNodes> OracleFloyd(const std::optional<PathNodes>& path, const ByteGrid& grid);
bool OracleHasBarrier(const ByteGrid& grid, int32_t startX, int32_t startY, int32_t endX, int32_t endY);

}  // namespace gameplay::AStar::oracle

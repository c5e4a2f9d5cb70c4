#pragma once
// The 8-connected search behind MapTool.FindFastPath, and the smoothing it applies to what it finds.
//
// A cell is addressed by one location, (y << log2 side) + x, into a calc grid of records that is shared
// by every instance in the process: created by the first constructor, replaced by a larger one when a
// grid with more cells comes along, never shrunk. The plain algorithm clears the whole calc grid before
// each search; here each location carries the open or closed mark of the search that last touched it
// instead, so a short search on a large map costs what it visits, and the smoothing settles most of its
// line-of-sight candidates from a few cells next to their ends (line_of_sight.h). Results are those of
// the plain forms, which tests/support/pathfinding/oracle_path_finder.h keeps for the tests.
//
// Only one fast search runs at a time: the calc grid is guarded by one process-wide lock, held for the
// whole search. A fast search started from inside the observer of another one finds nothing, and
// settings changed by an observer during a search apply from the next search on.

#include <concepts>
#include <cstddef>
#include <optional>
#include <vector>

#include "gameplay/pathfinding/drawing.h"
#include "gameplay/pathfinding/grid.h"
#include "gameplay/pathfinding/path_finder_base.h"

namespace gameplay::AStar {

class PathFinderFast final : public PathFinderBase {
 public:
  static constexpr const char* kNullGridError = "Grid cannot be null";
  static constexpr const char* kPowerOfTwoError = "Invalid Grid, size in X and Y must be power of 2";
  // Locations are (y << log2 side) + x with 16-bit coordinates, which holds only for a square grid of
  // at most 32768 cells a side.
  static constexpr const char* kShapeError = "Invalid Grid, size in X and Y must be equal and at most 32768";

  // The grid is shared, not copied, and must outlive the engine. Throws std::invalid_argument with one
  // of the texts above when the grid is missing or its sides are not equal powers of two.
  explicit PathFinderFast(const ByteGrid* grid);

  // Also switches the direction table: 8 rows with diagonals, the first 4 without.
  void Diagonals(bool value) override;
  bool Diagonals() const override { return mDiagonals; }

  // Extra cost per cell, read by GetPunishNum when EnablePunish is set. The grid is shared, not copied.
  const PunishGrid* Punish() const { return mPunish; }
  void Punish(const PunishGrid* value) { mPunish = value; }
  int32_t MaxNum() const { return mMaxNum; }
  void MaxNum(int32_t value) { mMaxNum = value; }
  bool EnablePunish() const { return mEnablePunish; }
  void EnablePunish(bool value) { mEnablePunish = value; }
  // 0 unless punishing; then MaxNum − min(punish[x, y], 3). A cell outside the punish grid adds 0.
  int32_t GetPunishNum(int32_t x, int32_t y) const;

  // The smoothed path from start to end (start first), or nothing.
  std::optional<PathNodes> FindPath(Point2D start, Point2D end) override;
  // The same with Drawing points (a template only so that braced cells still mean Point2D).
  template <class P>
  requires std::same_as<P, Drawing::Point> std::optional<PathNodes> FindPath(P start, P end) {
    return FindPath(Point2D{start.x, start.y}, Point2D{end.x, end.y});
  }

  // Drops the cells of straight runs, then joins every stretch whose ends see each other. Takes the path
  // end first (as the search rebuilds it) and returns it start first; nothing for an absent or empty one.
  static std::optional<PathNodes> Floyd(const std::optional<PathNodes>& path, const ByteGrid& grid);
  static PathNodes ReverseList(const PathNodes& path);
  // Whether the segment between the two cell centres crosses a blocked cell (sampled in 32-bit floats).
  // Cells outside the grid count as blocked.
  static bool hasBarrier(const ByteGrid& grid, int32_t startX, int32_t startY, int32_t endX, int32_t endY);
  // The cells that touch the point: four at a cell corner, two on a cell edge, else one.
  static std::vector<Drawing::ANode> getNodesUnderPoint(float xPos, float yPos);

  // The shared calc grid as a caller sees it: its number of records, the identity of its storage (which
  // changes only when it grows), and a record as the last search left it.
  static size_t CalcGridSize();
  // Gives the calc grid's memory back (after a large map is left); the next search maps it anew. Does
  // nothing while a search runs.
  static void ReleaseCalcGrid();
  static const void* CalcGridStorage();
  static PathFinderNodeFast CalcGridRecord(size_t location);

  // The checks of the constructor, shared with the tests' reference search: the four grid extents in
  // 16-bit form.
  struct GridShape {
    uint16_t gridX = 0;
    uint16_t gridY = 0;
    uint16_t gridXMinus1 = 0;
    uint16_t gridYLog2 = 0;
  };
  static GridShape CheckGrid(const ByteGrid* grid);

 private:
  // Floyd of a non-empty path.
  static PathNodes Smooth(const PathNodes& path, const ByteGrid& grid);

  const ByteGrid* mGrid;
  const int8_t (*mDirection)[2] = kDirections;
  int mDirectionRows = 8;
  const PunishGrid* mPunish = nullptr;
  int32_t mMaxNum = 0;
  bool mEnablePunish = false;
  uint16_t mGridX = 0;
  uint16_t mGridY = 0;
  uint16_t mGridXMinus1 = 0;
  uint16_t mGridYLog2 = 0;
};

}  // namespace gameplay::AStar

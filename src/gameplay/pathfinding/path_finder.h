#pragma once
// The 4-connected search behind MapTool.FindPath (8-connected when Diagonals is set): every cell of the
// path, unsmoothed.
//
// The expansion order, and so the path, is that of the plain algorithm: an open list in a binary heap
// with duplicates left in place, a linear scan of that heap for the first entry on a cell, and a closed
// list in which a cell can appear more than once. This engine gives exactly the same results without the
// scans: it tracks every heap entry's index and keeps per-cell lists of heap entries and closed entries,
// in scratch arrays stamped with a search generation so that nothing is cleared between searches.
// tests/support/pathfinding/oracle_path_finder.h keeps the plain form that the tests compare against.

#include <optional>

#include "gameplay/pathfinding/grid.h"
#include "gameplay/pathfinding/path_finder_base.h"

namespace gameplay::AStar {

class PathFinder final : public PathFinderBase {
 public:
  // The grid is shared, not copied, and must outlive the engine. Throws std::invalid_argument
  // ("Grid cannot be null") when there is none.
  explicit PathFinder(const ByteGrid* grid);

  std::optional<PathNodes> FindPath(Point2D start, Point2D end) override;

 private:
  const ByteGrid* mGrid;
};

}  // namespace gameplay::AStar

#pragma once
// Which walkable cells of a map can reach which, under the moves of one search: 4-connected for
// FindPath, 8-connected for FindFastPath (whose diagonal steps may pass between two blocked cells that
// touch at a corner, so diagonal neighbours join whatever the cells beside them hold).
//
// Both searches give up only after expanding every cell they can reach, so a query whose end lies in
// another region (or is blocked) costs a whole region's worth of work before it answers "no path": on a
// large map that is seconds on the main thread. The regions answer it at once, without changing any
// answer: a search finds its end exactly when the end is reachable from the start under its own moves.
//
// Kept as a union-find forest over the cells. A new map (every cell blocked) starts it at once, each cell
// its own region, or leaves it to be built from the grid on the first question. Opening a cell joins it
// to its open neighbours at once; blocking one may split a region, which the forest cannot undo, so the
// next question rebuilds it (one pass over the grid). Scripts open cells one by one after Init and block
// few, so both stay cheap, and a forest started with the map answers its first question as fast as the
// next (on a 4096-cell map the build would take many times a long query).

#include <cstdint>
#include <vector>

#include "gameplay/pathfinding/grid.h"
#include "gameplay/pathfinding/path_finder_types.h"
#include "gameplay/pathfinding/zero_filled_array.h"

namespace gameplay::AStar {

class Regions {
 public:
  enum class Moves { kFour, kEight };

  explicit Regions(Moves moves) : moves_(moves) {}

  // The grid changed wholesale (a new map): everything is worked out again on the next question.
  void Reset();
  // A new map of `cells` cells, every one blocked: every cell is a region of its own from now on.
  void StartBlocked(size_t cells);
  // Cell (x, y) of `grid` has just been opened or blocked (`grid` already holds the new value).
  void CellChanged(const ByteGrid& grid, int32_t x, int32_t y);

  // Whether a search from `start` can reach `end`, both inside the grid and different: the end must be
  // open, and in the start's region; a blocked start (which the searches still leave from) reaches the
  // regions of its open neighbours.
  bool Reachable(const ByteGrid& grid, Point2D start, Point2D end);

 private:
  void Build(const ByteGrid& grid);
  int32_t Find(int32_t cell);
  void Join(int32_t a, int32_t b);
  // Calls visit(cell index) for every open neighbour of (x, y) under the moves.
  template <class Visit>
  void ForOpenNeighbours(const ByteGrid& grid, int32_t x, int32_t y, Visit visit) const;

  Moves moves_;
  bool built_ = false;
  // By cell index, x × side + y: the parent's index plus one, 0 for a root. So a new forest is all zero,
  // and the cells that never join (blocked ones) take no memory.
  ZeroFilledArray<int32_t> link_;
};

}  // namespace gameplay::AStar

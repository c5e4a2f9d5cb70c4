/*
 * Runs an A* search over a byte grid and returns the cells from start to end. FindPath pops the
 * open entry with the lowest F, pushes the neighbours that the new route improves, and then puts
 * the popped entry on the closed list. Once the end is popped, the path is read backwards through
 * the closed list by parent coordinates. Scratch holds both lists with per-cell links into them,
 * and ScratchLease decides which Scratch a search gets. Begin has to come before any other use of
 * a Scratch in a search, because it sizes the arrays and makes the old stamps stale.
 */
#include "gameplay/pathfinding/path_finder.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "gameplay/pathfinding/heuristic.h"

namespace gameplay::AStar {

namespace {

// Per-search state, reused by every search of a thread. Cell arrays are valid only where their stamp
// equals the current generation, so a search touches only the cells it visits.
class Scratch {
 public:
  static constexpr int32_t kNone = -1;

  void Begin(size_t cells) {
    if (stamp_.size() < cells) {
      stamp_.assign(cells, 0);
      openHead_.resize(cells);
      closedFirst_.resize(cells);
      closedLast_.resize(cells);
    }
    // Stamp 0 means never touched. When the counter wraps to 0, stamps from long ago could match a
    // coming generation, so they are all wiped and counting restarts at 1.
    if (++generation_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      generation_ = 1;
    }
    heap_.clear();
    entryPos_.clear();
    entryNext_.clear();
    entryPrev_.clear();
    entryCell_.clear();
    closed_.clear();
    closedPrevSame_.clear();
  }

  size_t OpenCount() const { return heap_.size(); }
  size_t ClosedCount() const { return closed_.size(); }
  const std::vector<PathFinderNode>& Closed() const { return closed_; }

  // The G of the entry on `cell` that comes first in the heap's element order (what a scan of the open
  // list by index finds), or false when no entry is on the cell.
  bool FirstOpenG(size_t cell, int32_t* g) {
    Touch(cell);
    int32_t best = kNone;
    // The cell's list runs from newest push to oldest, which says nothing about heap order, so the
    // whole list is compared by heap index. With entries at indices 5 and 2, the G at index 2 is
    // returned even if the other is lower.
    for (int32_t e = openHead_[cell]; e != kNone; e = entryNext_[e]) {
      if (best == kNone || entryPos_[e] < entryPos_[best]) best = e;
    }
    if (best == kNone) return false;
    *g = heap_[entryPos_[best]].node.G;
    return true;
  }
  // The oldest closed entry on `cell`, or null.
  const PathFinderNode* FirstClosed(size_t cell) {
    Touch(cell);
    // The pointer leads into closed_, so the next AppendClosed may invalidate it.
    return closedFirst_[cell] == kNone ? nullptr : &closed_[closedFirst_[cell]];
  }
  // The closed entry on `cell` with the highest index below `before`, or kNone.
  int32_t LastClosedBefore(size_t cell, int32_t before) {
    Touch(cell);
    int32_t j = closedLast_[cell];
    // The chain goes from the newest entry to the oldest with falling indices, so the first one
    // below the bound is the highest. A chain of 9, 6, 2 with a bound of 6 gives 2.
    while (j != kNone && j >= before)
      j = closedPrevSame_[j];
    return j;
  }

  // PriorityQueueB's push and pop, ordered by F, with every entry's heap index kept up to date.
  void Push(const PathFinderNode& node, size_t cell) {
    Touch(cell);
    // Ids count the pushes of this search and are not reused after a pop, so the entry arrays can
    // be indexed by id while the heap moves its elements around.
    const int32_t id = static_cast<int32_t>(entryPos_.size());
    entryCell_.push_back(cell);
    entryPrev_.push_back(kNone);
    entryNext_.push_back(openHead_[cell]);
    if (openHead_[cell] != kNone) entryPrev_[openHead_[cell]] = id;
    openHead_[cell] = id;

    size_t p = heap_.size();
    heap_.push_back(Entry{node, id});
    entryPos_.push_back(static_cast<int32_t>(p));
    while (p > 0) {
      const size_t q = (p - 1) / 2;
      // Strictly smaller, so an entry with an equal F stays below the one already there. Changing
      // this to <= would change which of several equal paths is found.
      if (heap_[p].node.F < heap_[q].node.F) {
        Swap(p, q);
        p = q;
      } else {
        break;
      }
    }
  }
  // The heap must not be empty. The last element takes the root's place and sinks until neither
  // child has a smaller F.
  PathFinderNode Pop() {
    const Entry result = heap_[0];
    Unlink(result.id);
    heap_[0] = heap_.back();
    // If the popped entry was the only one, this writes its own slot, which is not read again
    // because Unlink has taken it off its cell's list.
    entryPos_[heap_[0].id] = 0;
    heap_.pop_back();
    const size_t count = heap_.size();
    size_t p = 0;
    while (true) {
      const size_t pn = p;
      const size_t l = 2 * p + 1;
      const size_t r = 2 * p + 2;
      if (l < count && heap_[p].node.F > heap_[l].node.F) p = l;
      // Compared with the winner of the left test, so the smaller child rises and the left one
      // wins a tie: a parent of 9 over children 4 and 4 swaps with the left.
      if (r < count && heap_[p].node.F > heap_[r].node.F) p = r;
      if (p == pn) break;
      Swap(p, pn);
    }
    return result.node;
  }

  void AppendClosed(const PathFinderNode& node, size_t cell) {
    Touch(cell);
    const int32_t index = static_cast<int32_t>(closed_.size());
    closed_.push_back(node);
    closedPrevSame_.push_back(closedLast_[cell]);
    closedLast_[cell] = index;
    if (closedFirst_[cell] == kNone) closedFirst_[cell] = index;
  }

 private:
  struct Entry {
    PathFinderNode node;
    int32_t id;
  };

  // Resets a cell's list heads on its first use in a search. Every access to the per-cell arrays
  // has to come after this call, or it could follow links left by an earlier search.
  void Touch(size_t cell) {
    if (stamp_[cell] == generation_) return;
    stamp_[cell] = generation_;
    openHead_[cell] = kNone;
    closedFirst_[cell] = kNone;
    closedLast_[cell] = kNone;
  }
  void Swap(size_t a, size_t b) {
    std::swap(heap_[a], heap_[b]);
    entryPos_[heap_[a].id] = static_cast<int32_t>(a);
    entryPos_[heap_[b].id] = static_cast<int32_t>(b);
  }
  void Unlink(int32_t id) {
    const size_t cell = entryCell_[id];
    if (entryPrev_[id] != kNone) {
      entryNext_[entryPrev_[id]] = entryNext_[id];
    } else {
      openHead_[cell] = entryNext_[id];
    }
    if (entryNext_[id] != kNone) entryPrev_[entryNext_[id]] = entryPrev_[id];
  }

  uint32_t generation_ = 0;
  std::vector<uint32_t> stamp_;
  std::vector<int32_t> openHead_;
  std::vector<int32_t> closedFirst_;
  std::vector<int32_t> closedLast_;

  std::vector<Entry> heap_;
  // This array and the three after it are indexed by entry id and grow together in Push.
  std::vector<int32_t> entryPos_;
  std::vector<int32_t> entryNext_;
  std::vector<int32_t> entryPrev_;
  std::vector<size_t> entryCell_;

  std::vector<PathFinderNode> closed_;
  std::vector<int32_t> closedPrevSame_;
};

// The thread's scratch, or a private one when a search of this thread is already using it (an observer
// that starts another search).
class ScratchLease {
 public:
  ScratchLease() {
    if (!shared_.inUse) {
      shared_.inUse = true;
      scratch_ = &shared_.scratch;
    } else {
      own_ = std::make_unique<Scratch>();
      scratch_ = own_.get();
    }
  }
  ~ScratchLease() {
    // Without a private scratch, this lease is the one that took the shared scratch. Releasing it
    // here covers early returns and exceptions too.
    if (!own_) shared_.inUse = false;
  }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  Scratch& Get() { return *scratch_; }

 private:
  struct Shared {
    Scratch scratch;
    bool inUse = false;
  };
  static thread_local Shared shared_;
  std::unique_ptr<Scratch> own_;
  Scratch* scratch_ = nullptr;
};

thread_local ScratchLease::Shared ScratchLease::shared_;

}  // namespace

PathFinder::PathFinder(const ByteGrid* grid)
    : PathFinderBase(HeuristicFormula::Manhattan, false), mGrid(grid) {
  if (grid == nullptr) throw std::invalid_argument("Grid cannot be null");
}

std::optional<PathNodes> PathFinder::FindPath(Point2D start, Point2D end) {
  mStop = false;
  mStopped = false;
  const ByteGrid& grid = *mGrid;
  if (!grid.Contains(start.X, start.Y) || !grid.Contains(end.X, end.Y)) {
    mStopped = true;
    return std::nullopt;
  }
  const int32_t xExtent = grid.GetLength(0);
  const int32_t yExtent = grid.GetLength(1);
  // The index has to match the layout of the grid's data, where y runs fastest: with a y extent of
  // 10, cell (2, 3) is 23.
  auto cellOf = [yExtent](int32_t x, int32_t y) {
    return static_cast<size_t>(x) * static_cast<size_t>(yExtent) + static_cast<size_t>(y);
  };
  const uint8_t* const cells = grid.Data();

  ScratchLease lease;
  Scratch& s = lease.Get();
  s.Begin(grid.Size());
  const int rows = mDiagonals ? 8 : 4;
  const bool progress = ReportProgress();

  if (progress) {
    Report(0, 0, start.X, start.Y, PathFinderNodeType::Start, -1, -1);
    Report(0, 0, end.X, end.Y, PathFinderNodeType::End, -1, -1);
  }

  PathFinderNode parent;
  parent.G = 0;
  // The start gets the bare estimate instead of a computed distance. That cannot affect the order,
  // since it is the only entry when it is popped.
  parent.H = mHEstimate;
  parent.F = Add32(parent.G, parent.H);
  parent.X = parent.PX = start.X;
  parent.Y = parent.PY = start.Y;
  s.Push(parent, cellOf(start.X, start.Y));

  bool found = false;
  while (s.OpenCount() > 0 && !StopRequested()) {
    parent = s.Pop();
    if (progress) Report(0, 0, parent.X, parent.Y, PathFinderNodeType::Current, -1, -1);
    const size_t parentCell = cellOf(parent.X, parent.Y);

    if (parent.X == end.X && parent.Y == end.Y) {
      s.AppendClosed(parent, parentCell);
      found = true;
      break;
    }
    // Each expansion closes one entry, so a limit of 2000 lets 2001 cells be expanded and gives up
    // on the next pop. The end is tested first and is still accepted at that point.
    if (static_cast<int64_t>(s.ClosedCount()) > mSearchLimit) {
      mStopped = true;
      return std::nullopt;
    }
    // Nonzero when the step into this cell changed x. The start is its own parent and gives 0, so
    // a first step along x already pays the extra 20 below.
    if (mPunishChangeDirection) mHoriz = parent.X - parent.PX;
    const int64_t cross = mTieBreaker ? TieBreakerCross(parent.X, parent.Y, start, end) : 0;

    for (int i = 0; i < rows; i++) {
      const int32_t x = parent.X + kDirections[i][0];
      const int32_t y = parent.Y + kDirections[i][1];
      if (x < 0 || y < 0 || x >= xExtent || y >= yExtent) continue;
      const size_t cell = cellOf(x, y);

      const int32_t cost = StepCost(cells[cell], mHeavyDiagonals && i >= kDiagonalRowStart);
      if (cost == 0) continue;
      int32_t newG = Add32(parent.G, cost);
      if (mPunishChangeDirection) {
        if (x != parent.X && mHoriz == 0) newG = Add32(newG, 20);
        if (y != parent.Y && mHoriz != 0) newG = Add32(newG, 20);
      }

      int32_t openG = 0;
      // On equal G the entry already waiting is kept. A cheaper route is pushed beside the old
      // entry, which stays in the heap and may be popped later.
      if (s.FirstOpenG(cell, &openG) && openG <= newG) continue;
      // With mReopenCloseNodes false, a closed cell is pushed again if the new G is below that of
      // its oldest closed entry. With true, a closed cell is skipped whatever the G.
      if (const PathFinderNode* closed = s.FirstClosed(cell);
          closed != nullptr && (mReopenCloseNodes || closed->G <= newG))
        continue;

      PathFinderNode node;
      node.X = x;
      node.Y = y;
      node.PX = parent.X;
      node.PY = parent.Y;
      node.G = newG;
      node.H = Heuristic(mFormula, mHEstimate, x, y, end.X, end.Y);
      if (mTieBreaker) node.H = ApplyTieBreaker(node.H, cross);
      node.F = Add32(node.G, node.H);
      if (progress) Report(parent.X, parent.Y, x, y, PathFinderNodeType::Open, node.F, node.G);
      s.Push(node, cell);
    }

    s.AppendClosed(parent, parentCell);
    if (progress) Report(0, 0, parent.X, parent.Y, PathFinderNodeType::Close, parent.F, parent.G);
  }

  mStopped = true;
  // An emptied open list and a stop request both end here without a path.
  if (!found) return std::nullopt;

  // From the end back: each kept entry is the latest closed entry, below the one kept before it, on
  // that one's parent cell.
  const std::vector<PathFinderNode>& closed = s.Closed();
  const bool reportPath = ReportFoundPath();
  PathNodes reversed;
  // The end was appended just before the loop broke off, so it is the last closed entry.
  int32_t index = static_cast<int32_t>(closed.size()) - 1;
  PathFinderNode f = closed[index];
  if (reportPath) Report(f.X, f.Y, f.X, f.Y, PathFinderNodeType::Path, f.F, f.G);
  reversed.push_back(f);
  while (true) {
    index = s.LastClosedBefore(cellOf(f.PX, f.PY), index);
    // The start was closed first, at index 0, and names itself as parent, so no lower entry exists
    // and the walk ends. Indices fall at each step, so it cannot circle.
    if (index == Scratch::kNone) break;
    const PathFinderNode& kept = closed[index];
    if (reportPath) Report(f.X, f.Y, kept.X, kept.Y, PathFinderNodeType::Path, kept.F, kept.G);
    f = kept;
    reversed.push_back(f);
  }
  return PathNodes(reversed.rbegin(), reversed.rend());
}

}  // namespace gameplay::AStar

#include "gameplay/pathfinding/path_finder_fast.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "gameplay/pathfinding/heuristic.h"
#include "gameplay/pathfinding/zero_filled_array.h"

namespace gameplay::AStar {

namespace {

// An open-list entry: a copy of the F its location's record holds, and the push it came from. The open
// list orders by the F a location holds at the moment of comparison; every waiting entry of a location
// is patched where it stands whenever that F changes (patchKeys in FindPath), so the copy always reads
// as the record does, and the sift loops compare neighbouring entries without a dependent load into the
// calc grid.
struct HeapEntry {
  int32_t f;
  int32_t push;  // index into the search's push records
};

// One push of a search: its location, where its entry stands in the open list (−1 once popped), and the
// previous push of the same location (−1 for the first), so that a location's waiting entries are found
// without a scan.
struct PushRecord {
  int32_t location;
  int32_t position;
  int32_t previous;
};

template <class T>
using CalcArray = ZeroFilledArray<T>;

// The part of a calc grid record that every neighbour test reads: the mark and G side by side, so that
// testing a neighbour and comparing its cost touch one cache line. Instead of a status byte that must be
// cleared before every search, `mark` holds the open or closed mark of the search that last touched the
// location; any other value reads as untouched, and then G, F and the parent are never read.
struct CellState {
  uint32_t mark = 0;
  int32_t g = 0;
};

// Where a cell's records lie in the calc grid's arrays: in square tiles of 32 × 32 cells (the whole grid
// when it is smaller), each tile's cells together. A search's records then fill the pages of the tiles
// around its path instead of a page of every row it crosses, so a long query on a large map holds a few
// megabytes, and most neighbours of a cell lie in its own tile, one page of each array away.
class TileLayout {
 public:
  explicit TileLayout(uint16_t log2)
      : log2_(log2), tile_(std::min<uint16_t>(log2, kTileLog2)), mask_((1u << tile_) - 1) {}
  int32_t Index(uint32_t x, uint32_t y) const {
    const uint32_t tile = ((y >> tile_) << (log2_ - tile_)) | (x >> tile_);
    return static_cast<int32_t>((tile << (2 * tile_)) | ((y & mask_) << tile_) | (x & mask_));
  }
  uint16_t X(int32_t index) const {
    const uint32_t i = static_cast<uint32_t>(index);
    return static_cast<uint16_t>((((i >> (2 * tile_)) & ((1u << (log2_ - tile_)) - 1)) << tile_) |
                                 (i & mask_));
  }
  uint16_t Y(int32_t index) const {
    const uint32_t i = static_cast<uint32_t>(index);
    return static_cast<uint16_t>(((i >> (2 * tile_) >> (log2_ - tile_)) << tile_) | ((i >> tile_) & mask_));
  }
  // Whether every neighbour of (x, y) lies in its tile, at Index + Step.
  bool Inside(uint32_t x, uint32_t y) const {
    return (x & mask_) - 1 < mask_ - 1 && (y & mask_) - 1 < mask_ - 1;
  }
  int32_t Step(int32_t dx, int32_t dy) const { return dy * (int32_t{1} << tile_) + dx; }

 private:
  static constexpr uint16_t kTileLog2 = 5;
  uint16_t log2_, tile_;
  uint32_t mask_;
};

// The calc grid, one entry per location in each of its arrays (F and the parent are written when a
// neighbour improves and read again only when the path is rebuilt).
class CalcGridStore {
 public:
  // Held for the whole search and for growth. Recursive so that an observer reaching back into the
  // engine on the same thread fails cleanly instead of deadlocking.
  std::recursive_mutex mutex;
  CalcArray<CellState> states;
  CalcArray<int32_t> f;
  CalcArray<uint32_t> parent;  // PX in the low 16 bits, PY in the high 16 bits
  // The latest push of each location touched by the search (valid where the mark says touched).
  CalcArray<int32_t> lastPush;
  // Open list storage, kept between searches so that a search allocates nothing once warm.
  std::vector<HeapEntry> heap;
  std::vector<PushRecord> pushes;
  // Searches running on the locking thread (more than one only when an observer starts another).
  int depth = 0;
  // The side of the last search's grid, as log2, for reading its records back.
  uint16_t lastLog2 = 0;

  size_t Size() const { return states.size(); }
  // Only the marks need their zero start; the rest is read only where a mark says this search wrote it.
  void Ensure(size_t cells) {
    if (states.size() >= cells) return;
    states = CalcArray<CellState>(cells);
    f = CalcArray<int32_t>(cells);
    parent = CalcArray<uint32_t>(cells);
    lastPush = CalcArray<int32_t>(cells);
  }
  void Release() {
    states = CalcArray<CellState>();
    f = CalcArray<int32_t>();
    parent = CalcArray<uint32_t>();
    lastPush = CalcArray<int32_t>();
    heap = {};
    pushes = {};
  }
  // Starts a search; returns its open mark, the closed mark being the next value.
  uint32_t BeginSearch() {
    if (generation_ >= 0x7FFFFFF0u) {
      states.Zero();
      generation_ = 0;
    }
    ++generation_;
    return OpenMark();
  }
  uint32_t OpenMark() const { return 2 * generation_; }
  bool Searched() const { return generation_ > 0; }

 private:
  uint32_t generation_ = 0;
};

constexpr uint32_t PackCell(uint16_t x, uint16_t y) {
  return static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16);
}
constexpr uint16_t CellX(uint32_t packed) {
  return static_cast<uint16_t>(packed & 0xFFFF);
}
constexpr uint16_t CellY(uint32_t packed) {
  return static_cast<uint16_t>(packed >> 16);
}

CalcGridStore& Store() {
  static CalcGridStore store;
  return store;
}

struct DepthGuard {
  explicit DepthGuard(CalcGridStore& s) : store(s) { ++store.depth; }
  ~DepthGuard() { --store.depth; }
  CalcGridStore& store;
};

bool WholeLog2(uint16_t extent, uint16_t* log2) {
  const double l = std::log(static_cast<double>(extent)) / std::log(2.0);
  if (!std::isfinite(l) || l != std::trunc(l)) return false;
  *log2 = static_cast<uint16_t>(l);
  return true;
}

}  // namespace

PathFinderFast::GridShape PathFinderFast::CheckGrid(const ByteGrid* grid) {
  if (grid == nullptr) throw std::invalid_argument(kNullGridError);
  const int32_t x = grid->GetLength(0);
  const int32_t y = grid->GetLength(1);
  if (x != y || x > 32768) throw std::invalid_argument(kShapeError);
  GridShape shape;
  shape.gridX = static_cast<uint16_t>(x);
  shape.gridY = static_cast<uint16_t>(y);
  shape.gridXMinus1 = static_cast<uint16_t>(shape.gridX - 1);
  uint16_t xLog2 = 0;
  if (!WholeLog2(shape.gridX, &xLog2) || !WholeLog2(shape.gridY, &shape.gridYLog2))
    throw std::invalid_argument(kPowerOfTwoError);
  return shape;
}

PathFinderFast::PathFinderFast(const ByteGrid* grid)
    : PathFinderBase(HeuristicFormula::DiagonalShortCut, true), mGrid(grid) {
  const GridShape shape = CheckGrid(grid);
  mGridX = shape.gridX;
  mGridY = shape.gridY;
  mGridXMinus1 = shape.gridXMinus1;
  mGridYLog2 = shape.gridYLog2;
  CalcGridStore& store = Store();
  std::lock_guard lock(store.mutex);
  // A search running on this thread (an observer constructing an engine) keeps its storage; the next
  // search grows it.
  if (store.depth == 0) store.Ensure(static_cast<size_t>(mGridX) * mGridY);
}

void PathFinderFast::Diagonals(bool value) {
  mDiagonals = value;
  mDirectionRows = value ? 8 : 4;
}

int32_t PathFinderFast::GetPunishNum(int32_t x, int32_t y) const {
  if (!mEnablePunish || mPunish == nullptr || !mPunish->Contains(x, y)) return 0;
  return Sub32(mMaxNum, std::min((*mPunish)(x, y), 3));
}

std::optional<PathNodes> PathFinderFast::FindPath(Point2D start, Point2D end) {
  CalcGridStore& store = Store();
  std::lock_guard lock(store.mutex);
  mStop = false;
  mStopped = false;
  if (store.depth > 0) {
    mStopped = true;
    return std::nullopt;
  }
  DepthGuard depth(store);
  store.Ensure(static_cast<size_t>(mGridX) * mGridY);
  // Even a search that ends at once leaves the calc grid reading as cleared.
  const uint32_t openMark = store.BeginSearch();
  if (!mGrid->Contains(start.X, start.Y) || !mGrid->Contains(end.X, end.Y)) {
    mStopped = true;
    return std::nullopt;
  }
  const uint32_t closeMark = openMark + 1;
  CellState* const states = store.states.data();
  int32_t* const fs = store.f.data();
  uint32_t* const parents = store.parent.data();
  std::vector<HeapEntry>& heap = store.heap;
  std::vector<PushRecord>& pushes = store.pushes;
  int32_t* const lastPush = store.lastPush.data();
  heap.clear();
  pushes.clear();

  // The open list: PriorityQueueB's rules, ordered by F. `touched` says whether the location was pushed
  // before in this search.
  auto push = [&heap, &pushes, lastPush](int32_t location, int32_t f, bool touched) {
    const int32_t id = static_cast<int32_t>(pushes.size());
    pushes.push_back({location, 0, touched ? lastPush[location] : -1});
    lastPush[location] = id;
    size_t p = heap.size();
    heap.push_back({f, id});
    while (p > 0) {
      const size_t q = (p - 1) / 2;
      if (f < heap[q].f) {
        heap[p] = heap[q];
        pushes[heap[p].push].position = static_cast<int32_t>(p);
        p = q;
      } else {
        break;
      }
    }
    heap[p] = {f, id};
    pushes[id].position = static_cast<int32_t>(p);
  };
  auto pop = [&heap, &pushes]() {
    const HeapEntry top = heap[0];
    PushRecord& popped = pushes[top.push];
    popped.position = -1;
    const int32_t result = popped.location;
    const HeapEntry moved = heap.back();
    heap.pop_back();
    const size_t count = heap.size();
    if (count == 0) return result;
    // The moved element sinks while a child is strictly smaller; of two children the right one only
    // when strictly smaller than the left.
    const int32_t f = moved.f;
    size_t p = 0;
    while (true) {
      const size_t l = 2 * p + 1;
      if (l >= count) break;
      const size_t r = l + 1;
      // Written as masks, not branches: which child wins is a coin toss the branch predictor loses, and
      // the compiler turns plain conditional choices back into jumps.
      const int32_t fl = heap[l].f;
      size_t c = p + ((l - p) & (size_t{0} - static_cast<size_t>(fl < f)));
      const int32_t fc = std::min(fl, f);
      if (r < count) c += (r - c) & (size_t{0} - static_cast<size_t>(heap[r].f < fc));
      if (c == p) break;
      heap[p] = heap[c];
      pushes[heap[p].push].position = static_cast<int32_t>(p);
      p = c;
    }
    heap[p] = moved;
    pushes[moved.push].position = static_cast<int32_t>(p);
    return result;
  };
  // A location whose F changes while older entries of it wait in the open list: those entries now
  // compare by the new F where they stand (they are not moved), exactly as a comparer reading the record
  // would see them. Pushes already popped leave the location's chain as they are met, so a location
  // improved again and again walks only the entries still waiting.
  auto patchKeys = [&heap, &pushes, lastPush](int32_t location, int32_t f) {
    int32_t* link = &lastPush[location];
    while (*link >= 0) {
      PushRecord& record = pushes[*link];
      if (record.position < 0) {
        *link = record.previous;
        continue;
      }
      heap[record.position].f = f;
      link = &record.previous;
    }
  };

  const bool progress = ReportProgress();
  if (progress) {
    Report(0, 0, start.X, start.Y, PathFinderNodeType::Start, -1, -1);
    Report(0, 0, end.X, end.Y, PathFinderNodeType::End, -1, -1);
  }

  const uint16_t gridX = mGridX;
  const uint16_t gridY = mGridY;
  const uint16_t log2 = mGridYLog2;
  const uint8_t* const cells = mGrid->Data();
  const bool punish = mEnablePunish && mPunish != nullptr;
  const int rows = mDirectionRows;
  const TileLayout layout(log2);
  store.lastLog2 = log2;
  const int32_t endLocation = layout.Index(end.X, end.Y);
  // Every setting is read once, here: an observer that changes one during a search changes the next
  // search. Per direction row, the change of the location and of the walkability grid index.
  const int8_t(*const direction)[2] = mDirection;
  int32_t locationStep[8];
  ptrdiff_t cellStep[8];
  for (int i = 0; i < rows; i++) {
    locationStep[i] = layout.Step(direction[i][0], direction[i][1]);
    cellStep[i] = static_cast<ptrdiff_t>(direction[i][0]) * gridY + direction[i][1];
  }
  const bool reopen = mReopenCloseNodes;
  const bool punishChange = mPunishChangeDirection;
  const bool heavy = mHeavyDiagonals;
  const bool tieBreaker = mTieBreaker;
  const HeuristicFormula formula = mFormula;
  const int32_t estimate = mHEstimate;
  const int32_t searchLimit = mSearchLimit;

  const int32_t startLocation = layout.Index(start.X, start.Y);
  states[startLocation].g = 0;
  fs[startLocation] = estimate;
  parents[startLocation] = PackCell(static_cast<uint16_t>(start.X), static_cast<uint16_t>(start.Y));
  states[startLocation].mark = openMark;
  push(startLocation, estimate, false);

  // The loop in two builds: one for MapTool's settings (no observer, no extra costs, no tie breaker,
  // Manhattan estimate, diagonals, closed cells reopened), where the checks of the other settings drop out of
  // the inner loop, and one for everything else. Both follow the same steps.
  enum class Outcome { kFound, kExhausted, kLimit };
  auto search = [&](auto plainSettings) {
    constexpr bool kPlain = decltype(plainSettings)::value;
    const bool progressOn = !kPlain && progress;
    const bool punishChangeOn = !kPlain && punishChange;
    const bool punishOn = !kPlain && punish;
    const bool heavyOn = !kPlain && heavy;
    const bool tieBreakerOn = !kPlain && tieBreaker;
    const bool reopenOn = kPlain || reopen;
    int32_t closeNodeCounter = 0;
    while (!heap.empty() && !StopRequested()) {
      const int32_t location = pop();
      if (states[location].mark == closeMark) continue;

      const uint16_t locationX = layout.X(location);
      const uint16_t locationY = layout.Y(location);
      const bool inTile = layout.Inside(locationX, locationY);
      if (progressOn) Report(0, 0, locationX, locationY, PathFinderNodeType::Current, -1, -1);

      if (location == endLocation) {
        states[location].mark = closeMark;
        return Outcome::kFound;
      }
      if (closeNodeCounter > searchLimit) return Outcome::kLimit;
      if (punishChangeOn) mHoriz = locationX - CellX(parents[location]);
      const int64_t cross = tieBreakerOn ? TieBreakerCross(locationX, locationY, start, end) : 0;
      // The expanded cell's own cost does not change while its neighbours are visited.
      const int32_t currentG = states[location].g;

      const size_t cell = static_cast<size_t>(locationX) * gridY + locationY;
      // Which rows lead to an open cell inside the grid, one bit per row. The rows are then visited in
      // table order, as the plain loop visits them, but a blocked neighbour costs no branch: on mazes
      // half the neighbours are blocked, at random.
      uint32_t openRows = 0;
      if constexpr (kPlain) {
        // All eight rows of the fixed table, unrolled: a row stays inside when each axis it moves along
        // does, so four bound checks serve all rows, and the steps fold into constants.
        // Away from the border, where nearly every cell lies, no row needs its checks at all.
        const bool west = locationX > 0, east = locationX + 1 < gridX;
        const bool north = locationY > 0, south = locationY + 1 < gridY;
        if (west && east && north && south) {
#pragma GCC unroll 8
          for (int i = 0; i < 8; i++) {
            const ptrdiff_t step = static_cast<ptrdiff_t>(kDirections[i][0]) * gridY + kDirections[i][1];
            openRows |= static_cast<uint32_t>(cells[cell + step] != 0) << i;
          }
        } else {
#pragma GCC unroll 8
          for (int i = 0; i < 8; i++) {
            const int dx = kDirections[i][0], dy = kDirections[i][1];
            const bool inside = (dx < 0   ? west
                                 : dx > 0 ? east
                                          : true) &&
                                (dy < 0   ? north
                                 : dy > 0 ? south
                                          : true);
            const ptrdiff_t step = static_cast<ptrdiff_t>(dx) * gridY + dy;
            openRows |= static_cast<uint32_t>(inside && cells[inside ? cell + step : cell] != 0) << i;
          }
        }
      } else {
        for (int i = 0; i < rows; i++) {
          const uint16_t newX = static_cast<uint16_t>(locationX + direction[i][0]);
          const uint16_t newY = static_cast<uint16_t>(locationY + direction[i][1]);
          const bool inside = newX < gridX && newY < gridY;
          openRows |= static_cast<uint32_t>(inside && cells[inside ? cell + cellStep[i] : cell] != 0) << i;
        }
      }
      while (openRows != 0) {
        const int i = std::countr_zero(openRows);
        openRows &= openRows - 1;
        const uint16_t newX = static_cast<uint16_t>(locationX + direction[i][0]);
        const uint16_t newY = static_cast<uint16_t>(locationY + direction[i][1]);
        const uint8_t value = cells[cell + cellStep[i]];
        const int32_t newLocation = inTile ? location + locationStep[i] : layout.Index(newX, newY);
        const uint32_t mark = states[newLocation].mark;
        if (!reopenOn && mark == closeMark) continue;

        int32_t newG = Add32(currentG, StepCost(value, heavyOn && i >= kDiagonalRowStart));
        if (punishChangeOn) {
          const int32_t away = std::abs(newX - end.X) + std::abs(newY - end.Y);
          if (newX != locationX && mHoriz == 0) newG = Add32(newG, away);
          if (newY != locationY && mHoriz != 0) newG = Add32(newG, away);
        }
        if (punishOn) newG = Add32(newG, GetPunishNum(newX, newY));

        // Open or closed in this search, the closed mark being the open one plus one. G is read either way
        // (an untouched location's G is stale, and discarded), so the test costs one branch, not two.
        const bool touched = mark - openMark <= 1u;
        if (touched & (states[newLocation].g <= newG)) continue;

        parents[newLocation] = PackCell(locationX, locationY);
        states[newLocation].g = newG;
        int32_t h = kPlain ? Heuristic(HeuristicFormula::Manhattan, estimate, newX, newY, end.X, end.Y)
                           : Heuristic(formula, estimate, newX, newY, end.X, end.Y);
        if (tieBreakerOn) h = ApplyTieBreaker(h, cross);
        const int32_t newF = Add32(newG, h);
        fs[newLocation] = newF;
        // An open location always has an entry waiting; a closed one may have older duplicates.
        if (touched) patchKeys(newLocation, newF);
        push(newLocation, newF, touched);
        states[newLocation].mark = openMark;
        if (progressOn) Report(locationX, locationY, newX, newY, PathFinderNodeType::Open, newF, newG);
      }

      closeNodeCounter++;
      states[location].mark = closeMark;
      if (progressOn)
        Report(0, 0, locationX, locationY, PathFinderNodeType::Close, fs[location], states[location].g);
    }
    return Outcome::kExhausted;
  };
  const bool plainSettings = !progress && !punishChange && !punish && !heavy && !tieBreaker &&
                             formula == HeuristicFormula::Manhattan && rows == 8 &&
                             direction == kDirections && reopen;
  const Outcome outcome = plainSettings ? search(std::true_type{}) : search(std::false_type{});
  if (outcome == Outcome::kLimit) {
    mStopped = true;
    return std::nullopt;
  }
  const bool found = outcome == Outcome::kFound;

  if (!found) {
    mStopped = true;
    return std::nullopt;
  }

  // Rebuild from the end; parent links lead to cells of lower cost unless a punish grid makes steps free
  // or negative, so a walk longer than the grid has cells is a loop and counts as no path.
  PathNodes close;
  close.reserve(64);
  const bool reportPath = ReportFoundPath();
  const size_t limit = static_cast<size_t>(gridX) * gridY;
  auto nodeAt = [&](int32_t x, int32_t y) {
    const int32_t l = layout.Index(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return PathFinderNode{fs[l], states[l].g, 0, x, y, CellX(parents[l]), CellY(parents[l])};
  };
  PathFinderNode node = nodeAt(end.X, end.Y);
  while (node.X != node.PX || node.Y != node.PY) {
    if (close.size() >= limit) {
      mStopped = true;
      return std::nullopt;
    }
    close.push_back(node);
    if (reportPath) Report(node.PX, node.PY, node.X, node.Y, PathFinderNodeType::Path, node.F, node.G);
    node = nodeAt(node.PX, node.PY);
  }
  close.push_back(node);
  if (reportPath) Report(node.PX, node.PY, node.X, node.Y, PathFinderNodeType::Path, node.F, node.G);

  std::optional<PathNodes> result =
      close.empty() ? std::nullopt : std::optional<PathNodes>(Smooth(close, *mGrid));
  mStopped = true;
  return result;
}

size_t PathFinderFast::CalcGridSize() {
  CalcGridStore& store = Store();
  std::lock_guard lock(store.mutex);
  return store.Size();
}

void PathFinderFast::ReleaseCalcGrid() {
  CalcGridStore& store = Store();
  std::lock_guard lock(store.mutex);
  if (store.depth == 0) store.Release();
}

const void* PathFinderFast::CalcGridStorage() {
  CalcGridStore& store = Store();
  std::lock_guard lock(store.mutex);
  return store.states.data();
}

PathFinderNodeFast PathFinderFast::CalcGridRecord(size_t location) {
  CalcGridStore& store = Store();
  std::lock_guard lock(store.mutex);
  if (location >= store.Size() || !store.Searched()) return {};
  // The location as the last search numbered its cells, (y << log2) + x, and where that cell's records lie.
  const size_t side = size_t{1} << store.lastLog2;
  if (location >= side * side) return {};
  const TileLayout layout(store.lastLog2);
  location = static_cast<size_t>(layout.Index(static_cast<uint32_t>(location & (side - 1)),
                                              static_cast<uint32_t>(location >> store.lastLog2)));
  const uint32_t mark = store.states[location].mark;
  const uint32_t open = store.OpenMark();
  const uint8_t status = mark == open ? 1 : (mark == open + 1 ? 2 : 0);
  if (status == 0) return {};
  const uint32_t parent = store.parent[location];
  return PathFinderNodeFast{store.f[location], store.states[location].g, CellX(parent), CellY(parent),
                            status};
}

}  // namespace gameplay::AStar

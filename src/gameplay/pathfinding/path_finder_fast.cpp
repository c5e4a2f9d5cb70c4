#include "gameplay/pathfinding/path_finder_fast.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "gameplay/pathfinding/heuristic.h"

namespace gameplay::AStar {

namespace {

// A calc grid record. Instead of a status byte that must be cleared before every search, `mark` holds
// the open or closed mark of the search that last touched the record; any other value reads as untouched,
// and then F, G, PX and PY are never read.
struct Record {
  int32_t F;
  int32_t G;
  uint16_t PX;
  uint16_t PY;
  uint32_t mark;
};

class CalcGridStore {
 public:
  // Held for the whole search and for growth. Recursive so that an observer reaching back into the
  // engine on the same thread fails cleanly instead of deadlocking.
  std::recursive_mutex mutex;
  std::vector<Record> records;
  // Open list storage, kept between searches so that a search allocates nothing once warm.
  std::vector<int32_t> heap;
  // Searches running on the locking thread (more than one only when an observer starts another).
  int depth = 0;

  void Ensure(size_t cells) {
    if (records.size() < cells) records = std::vector<Record>(cells, Record{0, 0, 0, 0, 0});
  }
  // Starts a search; returns its open mark, the closed mark being the next value.
  uint32_t BeginSearch() {
    if (generation_ >= 0x7FFFFFF0u) {
      for (Record& r : records)
        r.mark = 0;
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

inline bool Blocked(const ByteGrid& grid, int64_t x, int64_t y) {
  return grid.At(x, y, 0) == 0;
}

inline int32_t TruncCoordinate(float v) {
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The cells of getNodesUnderPoint(x, y), tested without building the list.
inline bool BlockedUnder(const ByteGrid& grid, float x, float y) {
  const bool xWhole = std::fmod(x, 1.0f) == 0.0f;
  const bool yWhole = std::fmod(y, 1.0f) == 0.0f;
  const int64_t ix = TruncCoordinate(x);
  const int64_t iy = TruncCoordinate(y);
  if (xWhole && yWhole) {
    return Blocked(grid, ix - 1, iy - 1) || Blocked(grid, ix, iy - 1) || Blocked(grid, ix - 1, iy) ||
           Blocked(grid, ix, iy);
  }
  if (xWhole) return Blocked(grid, ix - 1, iy) || Blocked(grid, ix, iy);
  if (yWhole) return Blocked(grid, ix, iy - 1) || Blocked(grid, ix, iy);
  return Blocked(grid, ix, iy);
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
  Record* const calc = store.records.data();
  std::vector<int32_t>& heap = store.heap;
  heap.clear();

  // The open list: PriorityQueueB's rules, ordered by the F each location holds when compared.
  auto push = [calc, &heap](int32_t location) {
    size_t p = heap.size();
    heap.push_back(location);
    while (p > 0) {
      const size_t q = (p - 1) / 2;
      if (calc[heap[p]].F < calc[heap[q]].F) {
        std::swap(heap[p], heap[q]);
        p = q;
      } else {
        break;
      }
    }
  };
  auto pop = [calc, &heap]() {
    const int32_t result = heap[0];
    heap[0] = heap.back();
    heap.pop_back();
    const size_t count = heap.size();
    size_t p = 0;
    while (true) {
      const size_t pn = p;
      const size_t l = 2 * p + 1;
      const size_t r = 2 * p + 2;
      if (l < count && calc[heap[p]].F > calc[heap[l]].F) p = l;
      if (r < count && calc[heap[p]].F > calc[heap[r]].F) p = r;
      if (p == pn) break;
      std::swap(heap[p], heap[pn]);
    }
    return result;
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
  const int32_t endLocation = (end.Y << log2) + end.X;

  const int32_t startLocation = (start.Y << log2) + start.X;
  calc[startLocation] =
      Record{mHEstimate, 0, static_cast<uint16_t>(start.X), static_cast<uint16_t>(start.Y), openMark};
  push(startLocation);

  bool found = false;
  int32_t closeNodeCounter = 0;
  while (!heap.empty() && !StopRequested()) {
    const int32_t location = pop();
    Record& current = calc[location];
    if (current.mark == closeMark) continue;

    const uint16_t locationX = static_cast<uint16_t>(location & mGridXMinus1);
    const uint16_t locationY = static_cast<uint16_t>(location >> log2);
    if (progress) Report(0, 0, locationX, locationY, PathFinderNodeType::Current, -1, -1);

    if (location == endLocation) {
      current.mark = closeMark;
      found = true;
      break;
    }
    if (closeNodeCounter > mSearchLimit) {
      mStopped = true;
      return std::nullopt;
    }
    if (mPunishChangeDirection) mHoriz = locationX - current.PX;
    const int64_t cross = mTieBreaker ? TieBreakerCross(locationX, locationY, start, end) : 0;

    for (int i = 0; i < rows; i++) {
      const uint16_t newX = static_cast<uint16_t>(locationX + mDirection[i][0]);
      const uint16_t newY = static_cast<uint16_t>(locationY + mDirection[i][1]);
      if (newX >= gridX || newY >= gridY) continue;
      const int32_t newLocation = (newY << log2) + newX;
      Record& next = calc[newLocation];
      const uint32_t mark = next.mark;
      if (mark == closeMark && !mReopenCloseNodes) continue;
      const uint8_t value = cells[static_cast<size_t>(newX) * gridY + newY];
      if (value == 0) continue;

      int32_t newG = Add32(current.G, StepCost(value, mHeavyDiagonals && i >= kDiagonalRowStart));
      if (mPunishChangeDirection) {
        const int32_t away = std::abs(newX - end.X) + std::abs(newY - end.Y);
        if (newX != locationX && mHoriz == 0) newG = Add32(newG, away);
        if (newY != locationY && mHoriz != 0) newG = Add32(newG, away);
      }
      if (punish) newG = Add32(newG, GetPunishNum(newX, newY));

      if ((mark == openMark || mark == closeMark) && next.G <= newG) continue;

      next.PX = locationX;
      next.PY = locationY;
      next.G = newG;
      int32_t h = Heuristic(mFormula, mHEstimate, newX, newY, end.X, end.Y);
      if (mTieBreaker) h = ApplyTieBreaker(h, cross);
      next.F = Add32(newG, h);
      push(newLocation);
      next.mark = openMark;
      if (progress) Report(locationX, locationY, newX, newY, PathFinderNodeType::Open, next.F, next.G);
    }

    closeNodeCounter++;
    current.mark = closeMark;
    if (progress) Report(0, 0, locationX, locationY, PathFinderNodeType::Close, current.F, current.G);
  }

  if (!found) {
    mStopped = true;
    return std::nullopt;
  }

  // Rebuild from the end; parent links lead to cells of lower cost unless a punish grid makes steps free
  // or negative, so a walk longer than the grid has cells is a loop and counts as no path.
  PathNodes close;
  const bool reportPath = ReportFoundPath();
  const size_t limit = static_cast<size_t>(gridX) * gridY;
  const Record& endRecord = calc[endLocation];
  PathFinderNode node{endRecord.F, endRecord.G, 0, end.X, end.Y, endRecord.PX, endRecord.PY};
  while (node.X != node.PX || node.Y != node.PY) {
    if (close.size() >= limit) {
      mStopped = true;
      return std::nullopt;
    }
    close.push_back(node);
    if (reportPath) Report(node.PX, node.PY, node.X, node.Y, PathFinderNodeType::Path, node.F, node.G);
    const Record& record = calc[(node.PY << log2) + node.PX];
    node = PathFinderNode{record.F, record.G, 0, node.PX, node.PY, record.PX, record.PY};
  }
  close.push_back(node);
  if (reportPath) Report(node.PX, node.PY, node.X, node.Y, PathFinderNodeType::Path, node.F, node.G);

  std::optional<PathNodes> result = Floyd(close, *mGrid);
  mStopped = true;
  return result;
}

std::optional<PathNodes> PathFinderFast::Floyd(const std::optional<PathNodes>& path, const ByteGrid& grid) {
  if (!path || path->empty()) return std::nullopt;
  const PathNodes& reversed = *path;
  const size_t n = reversed.size();

  // Straight-run merge. Going from the end of the start-first list, a node is dropped when the step
  // into it equals the step out of it; the steps are those of the unmerged list, since every removal
  // lies above the nodes still to be compared.
  PathNodes p;
  p.reserve(n);
  auto at = [&reversed, n](size_t i) -> const PathFinderNode& { return reversed[n - 1 - i]; };
  p.push_back(at(0));
  for (size_t k = 1; k + 1 < n; k++) {
    const bool straight =
        at(k + 1).X - at(k).X == at(k).X - at(k - 1).X && at(k + 1).Y - at(k).Y == at(k).Y - at(k - 1).Y;
    if (!straight) p.push_back(at(k));
  }
  if (n > 1) p.push_back(at(n - 1));

  // Line of sight: from the far end back, join each node to the first node from the start it can see.
  for (int i = static_cast<int>(p.size()) - 1; i >= 0; i--) {
    for (int j = 0; j <= i - 2; j++) {
      if (!hasBarrier(grid, p[i].X, p[i].Y, p[j].X, p[j].Y)) {
        p.erase(p.begin() + j + 1, p.begin() + i);
        i = j;
        break;
      }
    }
  }
  return p;
}

PathNodes PathFinderFast::ReverseList(const PathNodes& path) {
  return PathNodes(path.rbegin(), path.rend());
}

bool PathFinderFast::hasBarrier(const ByteGrid& grid, int32_t startX, int32_t startY, int32_t endX,
                                int32_t endY) {
  if (startX == endX && startY == endY) return false;
  if (Blocked(grid, endX, endY)) return true;

  // Cell centres and the line through them, with the operations of MathUtilX::getLineFunc.
  const float x1 = static_cast<float>(startX) + 0.5f;
  const float y1 = static_cast<float>(startY) + 0.5f;
  const float x2 = static_cast<float>(endX) + 0.5f;
  const float y2 = static_cast<float>(endY) + 0.5f;

  if (std::abs(endX - startX) > std::abs(endY - startY)) {
    // y as a function of x; the x values differ here.
    const bool horizontal = y1 == y2;
    const float a = horizontal ? 0.0f : (y1 - y2) / (x1 - x2);
    const float b = horizontal ? 0.0f : y1 - a * x1;
    auto yAt = [=](float x) { return horizontal ? y1 : a * x + b; };
    const int32_t lo = std::min(startX, endX);
    const int32_t hi = std::max(startX, endX);
    const float first = static_cast<float>(lo) + 0.5f;
    if (BlockedUnder(grid, first, yAt(first))) return true;
    for (int32_t k = lo + 1; k <= hi; k++) {
      const float x = static_cast<float>(k);
      if (BlockedUnder(grid, x, yAt(x))) return true;
    }
  } else {
    // x as a function of y; the y values differ here.
    const bool vertical = x1 == x2;
    const float a = vertical ? 0.0f : (y1 - y2) / (x1 - x2);
    const float b = vertical ? 0.0f : y1 - a * x1;
    auto xAt = [=](float y) { return vertical ? x1 : (y - b) / a; };
    const int32_t lo = std::min(startY, endY);
    const int32_t hi = std::max(startY, endY);
    const float first = static_cast<float>(lo) + 0.5f;
    if (BlockedUnder(grid, xAt(first), first)) return true;
    for (int32_t k = lo + 1; k <= hi; k++) {
      const float y = static_cast<float>(k);
      if (BlockedUnder(grid, xAt(y), y)) return true;
    }
  }
  return false;
}

std::vector<Drawing::ANode> PathFinderFast::getNodesUnderPoint(float xPos, float yPos) {
  std::vector<Drawing::ANode> result;
  const bool xIsInt = std::fmod(xPos, 1.0f) == 0.0f;
  const bool yIsInt = std::fmod(yPos, 1.0f) == 0.0f;
  const int32_t x = TruncCoordinate(xPos);
  const int32_t y = TruncCoordinate(yPos);
  if (xIsInt && yIsInt) {
    result.emplace_back(x - 1, y - 1);
    result.emplace_back(x, y - 1);
    result.emplace_back(x - 1, y);
    result.emplace_back(x, y);
  } else if (xIsInt) {
    result.emplace_back(x - 1, y);
    result.emplace_back(x, y);
  } else if (yIsInt) {
    result.emplace_back(x, y - 1);
    result.emplace_back(x, y);
  } else {
    result.emplace_back(x, y);
  }
  return result;
}

size_t PathFinderFast::CalcGridSize() {
  CalcGridStore& store = Store();
  std::lock_guard lock(store.mutex);
  return store.records.size();
}

const void* PathFinderFast::CalcGridStorage() {
  CalcGridStore& store = Store();
  std::lock_guard lock(store.mutex);
  return store.records.data();
}

PathFinderNodeFast PathFinderFast::CalcGridRecord(size_t location) {
  CalcGridStore& store = Store();
  std::lock_guard lock(store.mutex);
  if (location >= store.records.size() || !store.Searched()) return {};
  const Record& r = store.records[location];
  const uint32_t open = store.OpenMark();
  const uint8_t status = r.mark == open ? 1 : (r.mark == open + 1 ? 2 : 0);
  if (status == 0) return {};
  return PathFinderNodeFast{r.F, r.G, r.PX, r.PY, status};
}

}  // namespace gameplay::AStar

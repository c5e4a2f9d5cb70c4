/*
 * Searches a byte grid for a path with two plainly written A* finders. OraclePathFinder carries
 * whole nodes in its open queue and closed list and finds cells by scanning them;
 * OraclePathFinderFast keeps one record per cell in the static table mCalcGrid and queues cell
 * indices. As its instances share that table, two fast searches must not overlap. The fast finder
 * passes its path to OracleFloyd, which drops points between which OracleHasBarrier finds a clear
 * line. The OracleMapTool functions set up a finder, run it and return the path as text.
 */
#include "support/pathfinding/oracle_path_finder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "gameplay/pathfinding/drawing.h"
#include "gameplay/pathfinding/heuristic.h"
#include "gameplay/pathfinding/map_grid.h"
#include "gameplay/pathfinding/path_finder_fast.h"

namespace gameplay::AStar::oracle {

namespace {

bool Inside(const ByteGrid& grid, Point2D p) {
  return grid.Contains(p.X, p.Y);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// 4-connected search.

OraclePathFinder::OraclePathFinder(const ByteGrid* grid)
    : PathFinderBase(HeuristicFormula::Manhattan, false),
      mGrid(grid),
      mOpen(std::make_shared<ComparePFNode>()) {
  if (grid == nullptr) throw std::invalid_argument("Grid cannot be null");
}

// Pops an open node, pushes the neighbours it improves and closes it, until the end cell is
// popped. The result is the closed list cut down to the path, start first. There is none when a
// point lies outside the grid, the queue runs empty, the search limit is passed or a stop is
// requested.
std::optional<PathNodes> OraclePathFinder::FindPath(Point2D start, Point2D end) {
  bool found = false;
  mStop = false;
  mStopped = false;
  mOpen.Clear();
  mClose.clear();
  if (!Inside(*mGrid, start) || !Inside(*mGrid, end)) {
    mStopped = true;
    return std::nullopt;
  }
  const int rows = mDiagonals ? 8 : 4;

  if (ReportProgress()) {
    Report(0, 0, start.X, start.Y, PathFinderNodeType::Start, -1, -1);
    Report(0, 0, end.X, end.Y, PathFinderNodeType::End, -1, -1);
  }

  // The start is its own parent, so its horizontal step is 0 on the first expansion. Its H is just
  // the estimate factor, which does no harm as it is alone in the queue.
  PathFinderNode parentNode;
  parentNode.G = 0;
  parentNode.H = mHEstimate;
  parentNode.F = Add32(parentNode.G, parentNode.H);
  parentNode.X = start.X;
  parentNode.Y = start.Y;
  parentNode.PX = parentNode.X;
  parentNode.PY = parentNode.Y;
  mOpen.Push(parentNode);

  while (mOpen.Count() > 0 && !StopRequested()) {
    parentNode = mOpen.Pop();
    if (ReportProgress()) Report(0, 0, parentNode.X, parentNode.Y, PathFinderNodeType::Current, -1, -1);

    // The end counts as reached when popped, not when first pushed, so a cheaper route to it can
    // still turn up in between.
    if (parentNode.X == end.X && parentNode.Y == end.Y) {
      mClose.push_back(parentNode);
      found = true;
      break;
    }
    // The comparison is strict: with a limit of 10, an eleventh cell is still closed and the next
    // pop gives up, unless that pop is the end.
    if (static_cast<int64_t>(mClose.size()) > mSearchLimit) {
      mStopped = true;
      return std::nullopt;
    }
    if (mPunishChangeDirection) mHoriz = parentNode.X - parentNode.PX;

    for (int i = 0; i < rows; i++) {
      PathFinderNode newNode;
      newNode.X = parentNode.X + kDirections[i][0];
      newNode.Y = parentNode.Y + kDirections[i][1];
      if (newNode.X < 0 || newNode.Y < 0 || newNode.X >= mGrid->GetLength(0) ||
          newNode.Y >= mGrid->GetLength(1))
        continue;

      // Rows 4 to 7 are used only with diagonals on, so the heavy-diagonal flag applies to them
      // alone. A cost of 0 marks a cell that cannot be entered.
      const int32_t cost = StepCost((*mGrid)(newNode.X, newNode.Y), mHeavyDiagonals && i > 3);
      if (cost == 0) continue;
      int32_t newG = Add32(parentNode.G, cost);

      if (mPunishChangeDirection) {
        // A turn costs a flat 20: a step along x after a vertical one, or along y after a
        // horizontal one. The start has mHoriz 0, so a first step along x pays too.
        if (newNode.X - parentNode.X != 0 && mHoriz == 0) newG = Add32(newG, 20);
        if (newNode.Y - parentNode.Y != 0 && mHoriz != 0) newG = Add32(newG, 20);
      }

      int foundInOpenIndex = -1;
      for (int j = 0; j < mOpen.Count(); j++) {
        if (mOpen[j].X == newNode.X && mOpen[j].Y == newNode.Y) {
          foundInOpenIndex = j;
          break;
        }
      }
      // An equal or cheaper open entry wins. Otherwise the new node is pushed beside the old one,
      // so a cell can be queued more than once.
      if (foundInOpenIndex != -1 && mOpen[foundInOpenIndex].G <= newG) continue;

      int foundInCloseIndex = -1;
      for (size_t j = 0; j < mClose.size(); j++) {
        if (mClose[j].X == newNode.X && mClose[j].Y == newNode.Y) {
          foundInCloseIndex = static_cast<int>(j);
          break;
        }
      }
      // With mReopenCloseNodes set, a closed cell is skipped whatever the new cost; without it, a
      // cheaper route queues the cell again. The fast search reads the flag the other way round.
      if (foundInCloseIndex != -1 && (mReopenCloseNodes || mClose[foundInCloseIndex].G <= newG)) continue;

      newNode.PX = parentNode.X;
      newNode.PY = parentNode.Y;
      newNode.G = newG;
      newNode.H = Heuristic(mFormula, mHEstimate, newNode.X, newNode.Y, end.X, end.Y);
      if (mTieBreaker) {
        // Literally recomputed per neighbour; it depends only on the expanded cell.
        newNode.H = ApplyTieBreaker(newNode.H, TieBreakerCross(parentNode.X, parentNode.Y, start, end));
      }
      newNode.F = Add32(newNode.G, newNode.H);

      if (ReportProgress())
        Report(parentNode.X, parentNode.Y, newNode.X, newNode.Y, PathFinderNodeType::Open, newNode.F,
               newNode.G);
      mOpen.Push(newNode);
    }

    mClose.push_back(parentNode);
    if (ReportProgress())
      Report(0, 0, parentNode.X, parentNode.Y, PathFinderNodeType::Close, parentNode.F, parentNode.G);
  }

  if (found) {
    // Walks back from the end, keeping each entry that is the parent of the last one kept and
    // erasing the others. If S, A, B, E were closed and E came from A, B goes and S, A, E remain.
    PathFinderNode fNode = mClose.back();
    for (int i = static_cast<int>(mClose.size()) - 1; i >= 0; i--) {
      if ((fNode.PX == mClose[i].X && fNode.PY == mClose[i].Y) || i == static_cast<int>(mClose.size()) - 1) {
        if (ReportFoundPath())
          Report(fNode.X, fNode.Y, mClose[i].X, mClose[i].Y, PathFinderNodeType::Path, mClose[i].F,
                 mClose[i].G);
        fNode = mClose[i];
      } else {
        mClose.erase(mClose.begin() + i);
      }
    }
    mStopped = true;
    return mClose;
  }
  mStopped = true;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------
// Fast search.

std::vector<PathFinderNodeFast> OraclePathFinderFast::mCalcGrid;

OraclePathFinderFast::OraclePathFinderFast(const ByteGrid* grid)
    : PathFinderBase(HeuristicFormula::DiagonalShortCut, true),
      mGrid(grid),
      mOpen(std::make_shared<ComparePFNodeMatrix>(mCalcGrid)) {
  const PathFinderFast::GridShape shape = PathFinderFast::CheckGrid(grid);
  mGridX = shape.gridX;
  mGridY = shape.gridY;
  mGridXMinus1 = shape.gridXMinus1;
  mGridYLog2 = shape.gridYLog2;
  const size_t cells = static_cast<size_t>(mGridX) * mGridY;
  // The table only grows, so a smaller grid uses the front of a larger one's table.
  if (mCalcGrid.size() < cells) mCalcGrid = std::vector<PathFinderNodeFast>(cells);
}

// FindPath loops over mDirectionRows, so the flag and the row count have to change together.
void OraclePathFinderFast::Diagonals(bool value) {
  mDiagonals = value;
  mDirectionRows = value ? 8 : 4;
}

// The surcharge falls as the punish value rises, up to 3: with mMaxNum 10, a value of 1 adds 9,
// and both 3 and 7 add 7. Cells outside the punish grid add nothing.
int32_t OraclePathFinderFast::GetPunishNum(int32_t x, int32_t y) const {
  if (!mEnablePunish || mPunish == nullptr || !mPunish->Contains(x, y)) return 0;
  return Sub32(mMaxNum, std::min((*mPunish)(x, y), 3));
}

std::optional<PathNodes> OraclePathFinderFast::FindPath(Point2D start, Point2D end) {
  // The table still holds the records of the last search, perhaps another finder's, so the
  // statuses must be reset before any cell is looked at.
  std::fill(mCalcGrid.begin(), mCalcGrid.end(), PathFinderNodeFast{});
  bool mFound = false;
  mStop = false;
  mStopped = false;
  int32_t mCloseNodeCounter = 0;
  mOpen.Clear();
  mClose.clear();
  if (!Inside(*mGrid, start) || !Inside(*mGrid, end)) {
    mStopped = true;
    return std::nullopt;
  }

  if (ReportProgress()) {
    Report(0, 0, start.X, start.Y, PathFinderNodeType::Start, -1, -1);
    Report(0, 0, end.X, end.Y, PathFinderNodeType::End, -1, -1);
  }

  // Row and column are packed into one index: on a grid 16 wide, (3, 2) becomes (2 << 4) + 3 = 35.
  // Masking with 15 gives back 3, and shifting right by 4 gives 2.
  int32_t mLocation = (start.Y << mGridYLog2) + start.X;
  const int32_t mEndLocation = (end.Y << mGridYLog2) + end.X;
  mCalcGrid[mLocation].G = 0;
  mCalcGrid[mLocation].F = mHEstimate;
  mCalcGrid[mLocation].PX = static_cast<uint16_t>(start.X);
  mCalcGrid[mLocation].PY = static_cast<uint16_t>(start.Y);
  mCalcGrid[mLocation].Status = mOpenNodeValue;
  mOpen.Push(mLocation);

  while (mOpen.Count() > 0 && !StopRequested()) {
    mLocation = mOpen.Pop();
    // An improved cell is queued again while its older entry stays, so a later pop may find it
    // already closed.
    if (mCalcGrid[mLocation].Status == mCloseNodeValue) continue;

    const uint16_t mLocationX = static_cast<uint16_t>(mLocation & mGridXMinus1);
    const uint16_t mLocationY = static_cast<uint16_t>(mLocation >> mGridYLog2);
    if (ReportProgress()) Report(0, 0, mLocationX, mLocationY, PathFinderNodeType::Current, -1, -1);

    if (mLocation == mEndLocation) {
      mCalcGrid[mLocation].Status = mCloseNodeValue;
      mFound = true;
      break;
    }
    if (mCloseNodeCounter > mSearchLimit) {
      mStopped = true;
      return std::nullopt;
    }
    if (mPunishChangeDirection) mHoriz = mLocationX - mCalcGrid[mLocation].PX;

    for (int i = 0; i < mDirectionRows; i++) {
      // A step off the left or top edge wraps, 0 - 1 becoming 65535, so the upper bound check
      // below rejects it as well.
      const uint16_t mNewLocationX = static_cast<uint16_t>(mLocationX + mDirection[i][0]);
      const uint16_t mNewLocationY = static_cast<uint16_t>(mLocationY + mDirection[i][1]);
      if (mNewLocationX >= mGridX || mNewLocationY >= mGridY) continue;
      const int32_t mNewLocation = (mNewLocationY << mGridYLog2) + mNewLocationX;
      if (mCalcGrid[mNewLocation].Status == mCloseNodeValue && !mReopenCloseNodes) continue;
      if ((*mGrid)(mNewLocationX, mNewLocationY) == 0) continue;

      int32_t mNewG = Add32(mCalcGrid[mLocation].G,
                            StepCost((*mGrid)(mNewLocationX, mNewLocationY), mHeavyDiagonals && i > 3));

      if (mPunishChangeDirection) {
        // A turn here costs the distance left rather than a flat amount: with the end at (10, 5),
        // turning into (4, 3) adds 6 + 2 = 8.
        const int32_t away = std::abs(mNewLocationX - end.X) + std::abs(mNewLocationY - end.Y);
        if (mNewLocationX - mLocationX != 0 && mHoriz == 0) mNewG = Add32(mNewG, away);
        if (mNewLocationY - mLocationY != 0 && mHoriz != 0) mNewG = Add32(mNewG, away);
      }
      mNewG = Add32(mNewG, GetPunishNum(mNewLocationX, mNewLocationY));

      // The stored G means something only for a cell already opened or closed; an untouched record
      // holds its reset value and must not win the comparison.
      if (mCalcGrid[mNewLocation].Status == mOpenNodeValue ||
          mCalcGrid[mNewLocation].Status == mCloseNodeValue) {
        if (mCalcGrid[mNewLocation].G <= mNewG) continue;
      }

      mCalcGrid[mNewLocation].PX = mLocationX;
      mCalcGrid[mNewLocation].PY = mLocationY;
      mCalcGrid[mNewLocation].G = mNewG;

      int32_t mH = Heuristic(mFormula, mHEstimate, mNewLocationX, mNewLocationY, end.X, end.Y);
      if (mTieBreaker) mH = ApplyTieBreaker(mH, TieBreakerCross(mLocationX, mLocationY, start, end));
      mCalcGrid[mNewLocation].F = Add32(mNewG, mH);

      // The queue holds bare indices and its comparer is built over mCalcGrid, so F has to be in
      // the record before the push.
      mOpen.Push(mNewLocation);
      mCalcGrid[mNewLocation].Status = mOpenNodeValue;
      if (ReportProgress())
        Report(mLocationX, mLocationY, mNewLocationX, mNewLocationY, PathFinderNodeType::Open,
               mCalcGrid[mNewLocation].F, mCalcGrid[mNewLocation].G);
    }

    mCloseNodeCounter++;
    mCalcGrid[mLocation].Status = mCloseNodeValue;
    if (ReportProgress())
      Report(0, 0, mLocationX, mLocationY, PathFinderNodeType::Close, mCalcGrid[mLocation].F,
             mCalcGrid[mLocation].G);
  }

  if (!mFound) {
    mStopped = true;
    return std::nullopt;
  }

  mClose.clear();
  const PathFinderNodeFast& endRecord = mCalcGrid[mEndLocation];
  // Follows the parent links from the end; the start, recorded as its own parent, stops the walk
  // and is added after the loop. If start and end are the same cell, the path is that one node.
  PathFinderNode fNode{endRecord.F, endRecord.G, 0, end.X, end.Y, endRecord.PX, endRecord.PY};
  // Parent links only ever point to cells of lower cost, unless a punish grid makes steps free or
  // negative; a walk longer than the grid has cells is such a loop and counts as no path.
  const size_t limit = static_cast<size_t>(mGridX) * mGridY;
  while (fNode.X != fNode.PX || fNode.Y != fNode.PY) {
    if (mClose.size() >= limit) {
      mStopped = true;
      return std::nullopt;
    }
    mClose.push_back(fNode);
    if (ReportFoundPath())
      Report(fNode.PX, fNode.PY, fNode.X, fNode.Y, PathFinderNodeType::Path, fNode.F, fNode.G);
    const int32_t parent = (fNode.PY << mGridYLog2) + fNode.PX;
    const PathFinderNodeFast& record = mCalcGrid[parent];
    fNode = PathFinderNode{record.F, record.G, 0, fNode.PX, fNode.PY, record.PX, record.PY};
  }
  mClose.push_back(fNode);
  if (ReportFoundPath())
    Report(fNode.PX, fNode.PY, fNode.X, fNode.Y, PathFinderNodeType::Path, fNode.F, fNode.G);

  std::optional<PathNodes> result = OracleFloyd(mClose, *mGrid);
  mStopped = true;
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Smoothing.

std::optional<PathNodes> OracleFloyd(const std::optional<PathNodes>& path, const ByteGrid& grid) {
  if (!path || path->empty()) return std::nullopt;
  // The path arrives end first and is turned round, so the smoothed result runs from start to end.
  PathNodes p = PathFinderFast::ReverseList(*path);

  const int n = static_cast<int>(p.size());
  // Drops the middle of three points when the steps into and out of it are equal: (0,0), (1,0),
  // (2,0), (2,1) becomes (0,0), (2,0), (2,1). Going from the back keeps the lower indices valid
  // after an erase.
  if (n >= 3) {
    int vx = p[n - 1].X - p[n - 2].X;
    int vy = p[n - 1].Y - p[n - 2].Y;
    for (int i = n - 3; i >= 0; i--) {
      const int tx = p[i + 1].X - p[i].X;
      const int ty = p[i + 1].Y - p[i].Y;
      if (tx == vx && ty == vy) p.erase(p.begin() + i + 1);
      vx = tx;
      vy = ty;
    }
  }

  // For each point from the back, looks for the earliest point in a clear line and erases those
  // between. Neighbours are left out, having nothing between them. After a hit, i = j and the
  // loop's own decrement resume the scan at j - 1.
  for (int i = static_cast<int>(p.size()) - 1; i >= 0; i--) {
    for (int j = 0; j <= i - 2; j++) {
      if (!OracleHasBarrier(grid, p[i].X, p[i].Y, p[j].X, p[j].Y)) {
        for (int k = i - 1; k > j; k--)
          p.erase(p.begin() + k);
        i = j;
        break;
      }
    }
  }
  return p;
}

// Tells whether the straight line between two cell centres meets a cell of value 0. A blocked end
// cell answers at once, and a cell compared with itself is clear whatever its value.
bool OracleHasBarrier(const ByteGrid& grid, int32_t startX, int32_t startY, int32_t endX, int32_t endY) {
  if (startX == endX && startY == endY) return false;
  if (grid.At(endX, endY) == 0) return true;

  const Drawing::PointF point1(static_cast<float>(startX) + 0.5f, static_cast<float>(startY) + 0.5f);
  const Drawing::PointF point2(static_cast<float>(endX) + 0.5f, static_cast<float>(endY) + 0.5f);
  const float distX = static_cast<float>(std::abs(endX - startX));
  const float distY = static_cast<float>(std::abs(endY - startY));
  // Sampling goes along the longer axis, so that no column or row on the way is skipped; equal
  // distances go along y.
  const bool loopDirection = distX > distY;

  auto blockedUnder = [&grid](float x, float y) {
    for (const Drawing::ANode& node : PathFinderFast::getNodesUnderPoint(x, y)) {
      if (grid.At(node.x, node.y) == 0) return true;
    }
    return false;
  };

  if (loopDirection) {
    const Drawing::CalcLineHandler lineFunction = Drawing::MathUtilX::getLineFunc(point1, point2, 0);
    const int loopStart = std::min(startX, endX);
    const int loopEnd = std::max(startX, endX);
    // The first sample is taken at the centre of the first column and the others on the column
    // borders: from 2 to 5 they are 2.5, 3, 4 and 5. Taking the half off again afterwards puts the
    // counter back on whole numbers.
    for (float i = static_cast<float>(loopStart); i <= static_cast<float>(loopEnd); i++) {
      if (i == static_cast<float>(loopStart)) i += 0.5f;
      const float yPos = lineFunction(i);
      if (blockedUnder(i, yPos)) return true;
      if (i == static_cast<float>(loopStart) + 0.5f) i -= 0.5f;
    }
  } else {
    const Drawing::CalcLineHandler lineFunction = Drawing::MathUtilX::getLineFunc(point1, point2, 1);
    const int loopStart = std::min(startY, endY);
    const int loopEnd = std::max(startY, endY);
    for (float i = static_cast<float>(loopStart); i <= static_cast<float>(loopEnd); i++) {
      if (i == static_cast<float>(loopStart)) i += 0.5f;
      const float xPos = lineFunction(i);
      if (blockedUnder(xPos, i)) return true;
      if (i == static_cast<float>(loopStart) + 0.5f) i -= 0.5f;
    }
  }
  return false;
}

// Runs the 4-connected search without smoothing, so the text lists the cells of the path one by
// one.
std::string OracleMapToolPath(const ByteGrid& grid, Point2D start, Point2D end) {
  OraclePathFinder finder(&grid);
  finder.Diagonals(false);
  finder.Formula(HeuristicFormula::Manhattan);
  finder.HeuristicEstimate(2);
  finder.ReopenCloseNodes(true);
  finder.SearchLimit(INT32_MAX);
  return MapGrid::PathText(finder.FindPath(start, end));
}

std::string OracleMapToolFastPath(const ByteGrid& grid, Point2D start, Point2D end) {
  OraclePathFinderFast finder(&grid);
  finder.Formula(HeuristicFormula::Manhattan);
  finder.Diagonals(true);
  finder.ReopenCloseNodes(true);
  finder.Punish(nullptr);
  finder.HeuristicEstimate(2);
  finder.SearchLimit(INT32_MAX);
  // This value has no effect while punishing is off, since GetPunishNum then returns 0 before
  // reading it.
  finder.MaxNum(std::max(grid.XExtent(), grid.YExtent()));
  finder.EnablePunish(false);
  return MapGrid::PathText(finder.FindPath(start, end));
}

}  // namespace gameplay::AStar::oracle

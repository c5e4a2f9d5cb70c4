/*
 * Defines how callers configure, observe, run and stop a path search, and supplies all of it
 * except the search. PathFinderBase stores the settings and observers, while FindPath stays pure
 * for each engine to write. An engine reads the protected fields directly, tests StopRequested in
 * its loop and sends events through Report. Only the stop flag is atomic, so settings and
 * observers must not be changed from another thread during a search.
 */
#pragma once
// The interface of both search engines and the settings block they share.

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "gameplay/pathfinding/path_finder_types.h"

namespace gameplay::AStar {

using PathNodes = std::vector<PathFinderNode>;

// Getter and setter share a name and differ by argument: Diagonals() reads and Diagonals(true)
// writes. An engine that overrides just one of a pair hides the other from calls made through its
// own type, though not from calls through this interface.
class IPathFinder {
 public:
  virtual ~IPathFinder() = default;

  // Observers are told about the search when DebugProgress or DebugFoundPath is set. Add returns the
  // token that Remove takes.
  virtual int32_t AddPathFinderDebug(PathFinderDebugHandler handler) = 0;
  virtual void RemovePathFinderDebug(int32_t token) = 0;

  virtual bool Stopped() const = 0;
  virtual HeuristicFormula Formula() const = 0;
  virtual void Formula(HeuristicFormula value) = 0;
  virtual bool Diagonals() const = 0;
  virtual void Diagonals(bool value) = 0;
  virtual bool HeavyDiagonals() const = 0;
  virtual void HeavyDiagonals(bool value) = 0;
  virtual int32_t HeuristicEstimate() const = 0;
  virtual void HeuristicEstimate(int32_t value) = 0;
  virtual bool PunishChangeDirection() const = 0;
  virtual void PunishChangeDirection(bool value) = 0;
  virtual bool ReopenCloseNodes() const = 0;
  virtual void ReopenCloseNodes(bool value) = 0;
  virtual bool TieBreaker() const = 0;
  virtual void TieBreaker(bool value) = 0;
  virtual int32_t SearchLimit() const = 0;
  virtual void SearchLimit(int32_t value) = 0;
  virtual double CompletedTime() const = 0;
  virtual void CompletedTime(double value) = 0;
  virtual bool DebugProgress() const = 0;
  virtual void DebugProgress(bool value) = 0;
  virtual bool DebugFoundPath() const = 0;
  virtual void DebugFoundPath(bool value) = 0;

  // Makes a running search end at its next loop test with no path (for example from an observer).
  virtual void FindPathStop() = 0;
  // The cells from start to end, or nothing. A start or end outside the grid gives nothing.
  virtual std::optional<PathNodes> FindPath(Point2D start, Point2D end) = 0;
};

// Fields and settings common to every engine; each engine sets its own defaults.
class PathFinderBase : public IPathFinder {
 public:
  int32_t AddPathFinderDebug(PathFinderDebugHandler handler) override {
    // Tokens start at 1 and are not reused after a removal, so an outdated token cannot remove a
    // later observer.
    observers_.emplace_back(++lastObserverToken_, std::move(handler));
    return lastObserverToken_;
  }
  // An unknown token changes nothing.
  void RemovePathFinderDebug(int32_t token) override {
    for (auto it = observers_.begin(); it != observers_.end(); ++it) {
      if (it->first == token) {
        // Erasing invalidates the iterator, so the loop has to be left at once.
        observers_.erase(it);
        return;
      }
    }
  }

  bool Stopped() const override { return mStopped; }
  HeuristicFormula Formula() const override { return mFormula; }
  void Formula(HeuristicFormula value) override { mFormula = value; }
  bool Diagonals() const override { return mDiagonals; }
  void Diagonals(bool value) override { mDiagonals = value; }
  bool HeavyDiagonals() const override { return mHeavyDiagonals; }
  void HeavyDiagonals(bool value) override { mHeavyDiagonals = value; }
  int32_t HeuristicEstimate() const override { return mHEstimate; }
  void HeuristicEstimate(int32_t value) override { mHEstimate = value; }
  bool PunishChangeDirection() const override { return mPunishChangeDirection; }
  void PunishChangeDirection(bool value) override { mPunishChangeDirection = value; }
  bool ReopenCloseNodes() const override { return mReopenCloseNodes; }
  void ReopenCloseNodes(bool value) override { mReopenCloseNodes = value; }
  bool TieBreaker() const override { return mTieBreaker; }
  void TieBreaker(bool value) override { mTieBreaker = value; }
  int32_t SearchLimit() const override { return mSearchLimit; }
  void SearchLimit(int32_t value) override { mSearchLimit = value; }
  double CompletedTime() const override { return mCompletedTime; }
  void CompletedTime(double value) override { mCompletedTime = value; }
  bool DebugProgress() const override { return mDebugProgress; }
  void DebugProgress(bool value) override { mDebugProgress = value; }
  bool DebugFoundPath() const override { return mDebugFoundPath; }
  void DebugFoundPath(bool value) override { mDebugFoundPath = value; }

  // Relaxed order is enough because the flag publishes no other data. FindPath clears it on entry,
  // so a request made before a search begins does not stop that search.
  void FindPathStop() override { mStop.store(true, std::memory_order_relaxed); }

 protected:
  // Takes just the two settings whose defaults differ between the engines: PathFinder passes
  // Manhattan and false, PathFinderFast passes DiagonalShortCut and true.
  PathFinderBase(HeuristicFormula formula, bool reopenCloseNodes)
      : mFormula(formula), mReopenCloseNodes(reopenCloseNodes) {}

  bool StopRequested() const { return mStop.load(std::memory_order_relaxed); }
  bool Observed() const { return !observers_.empty(); }
  // Engines ask this once before their loop. Without an observer they skip Report altogether,
  // which would copy the list for every event.
  bool ReportProgress() const { return mDebugProgress && Observed(); }
  bool ReportFoundPath() const { return mDebugFoundPath && Observed(); }
  void Report(int32_t fromX, int32_t fromY, int32_t x, int32_t y, PathFinderNodeType type, int32_t totalCost,
              int32_t cost) {
    // A copy, so that an observer may remove itself.
    const auto observers = observers_;
    // An observer removed by an earlier one during this event is still called for it, and one
    // added first hears the next event.
    for (const auto& [token, handler] : observers) {
      // Calling an empty std::function would throw, so an empty handler is passed over.
      if (handler) handler(fromX, fromY, x, y, type, totalCost, cost);
    }
  }

  std::atomic<bool> mStop{false};
  // True before the first search as well, so Stopped reads as "no search is running".
  bool mStopped = true;
  // The x change of the step into the cell being expanded, refreshed only while
  // mPunishChangeDirection is set.
  int32_t mHoriz = 0;
  HeuristicFormula mFormula;
  bool mDiagonals = true;
  int32_t mHEstimate = 2;
  bool mPunishChangeDirection = false;
  bool mReopenCloseNodes;
  bool mTieBreaker = false;
  bool mHeavyDiagonals = false;
  // Engines compare with >, so the search gives up once the count of closed cells exceeds this
  // value, not when it reaches it.
  int32_t mSearchLimit = 2000;
  double mCompletedTime = 0;
  bool mDebugProgress = false;
  bool mDebugFoundPath = false;

 private:
  // Kept in the order added, which is also the order of the calls.
  std::vector<std::pair<int32_t, PathFinderDebugHandler>> observers_;
  int32_t lastObserverToken_ = 0;
};

}  // namespace gameplay::AStar

#pragma once
// The searches' open list: a binary min-heap whose tie rules decide which of several equally good cells
// is expanded first, and with it which path comes out.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gameplay/pathfinding/path_finder_types.h"

namespace gameplay::AStar {

// 1 when x orders after y, −1 when before, 0 when equal.
template <class T>
class IComparer {
 public:
  virtual ~IComparer() = default;
  virtual int Compare(const T& x, const T& y) const = 0;
};

template <class T>
class IPriorityQueue {
 public:
  virtual ~IPriorityQueue() = default;
  virtual int Push(T item) = 0;
  virtual T Pop() = 0;
  virtual T Peek() const = 0;
  virtual void Update(int i) = 0;
};

// Orders nodes by F.
class ComparePFNode final : public IComparer<PathFinderNode> {
 public:
  int Compare(const PathFinderNode& x, const PathFinderNode& y) const override {
    return x.F > y.F ? 1 : (x.F < y.F ? -1 : 0);
  }
};

// Orders locations by the F that the calc grid holds for them when they are compared. It refers to the
// grid's holder, not its storage, so a grid replaced by a larger one is still the one read.
class ComparePFNodeMatrix final : public IComparer<int32_t> {
 public:
  explicit ComparePFNodeMatrix(const std::vector<PathFinderNodeFast>& matrix) : mMatrix(matrix) {}
  int Compare(const int32_t& a, const int32_t& b) const override {
    const int32_t fa = mMatrix[static_cast<size_t>(a)].F;
    const int32_t fb = mMatrix[static_cast<size_t>(b)].F;
    return fa > fb ? 1 : (fa < fb ? -1 : 0);
  }

 private:
  const std::vector<PathFinderNodeFast>& mMatrix;
};

template <class T>
class PriorityQueueB : public IPriorityQueue<T> {
 public:
  explicit PriorityQueueB(std::shared_ptr<const IComparer<T>> comparer) : mComparer(std::move(comparer)) {}

  // Sifts the new item up while it is strictly smaller than its parent; an equal item stays below.
  // Returns its final index.
  int Push(T item) override {
    InnerList.push_back(std::move(item));
    return SiftUp(static_cast<int>(InnerList.size()) - 1);
  }

  // Takes the top; the last element moves to the top and sinks. A parent stays on ties, and the right
  // child wins over the left only when strictly smaller. An empty queue gives a default value.
  T Pop() override {
    if (InnerList.empty()) return T{};
    T result = std::move(InnerList[0]);
    if (InnerList.size() > 1) InnerList[0] = std::move(InnerList.back());
    InnerList.pop_back();
    SiftDown(0);
    return result;
  }

  // The top, or a default value when empty.
  T Peek() const override { return InnerList.empty() ? T{} : InnerList[0]; }

  // Restores the order after element i changed: up as Push does, else down as Pop does.
  void Update(int i) override {
    if (SiftUp(i) == i) SiftDown(i);
  }

  void Clear() { InnerList.clear(); }
  int Count() const { return static_cast<int>(InnerList.size()); }
  // Index 0 is the top; the rest are in heap order.
  const T& operator[](int index) const { return InnerList[static_cast<size_t>(index)]; }

 protected:
  // Moves element p up while it is strictly smaller than its parent; returns where it stops.
  int SiftUp(int p) {
    while (p > 0) {
      const int q = (p - 1) / 2;
      if (OnCompare(p, q) >= 0) break;
      SwitchElements(p, q);
      p = q;
    }
    return p;
  }
  // Moves element p down while a child is strictly smaller; of two children the right one only when it
  // is strictly smaller than the left (or than p, when the left is not smaller).
  void SiftDown(int p) {
    const int count = static_cast<int>(InnerList.size());
    while (true) {
      const int pn = p;
      const int l = 2 * p + 1;
      const int r = 2 * p + 2;
      if (l < count && OnCompare(p, l) > 0) p = l;
      if (r < count && OnCompare(p, r) > 0) p = r;
      if (p == pn) break;
      SwitchElements(p, pn);
    }
  }

  int OnCompare(int i, int j) const {
    return mComparer->Compare(InnerList[static_cast<size_t>(i)], InnerList[static_cast<size_t>(j)]);
  }
  void SwitchElements(int i, int j) {
    std::swap(InnerList[static_cast<size_t>(i)], InnerList[static_cast<size_t>(j)]);
  }

  std::vector<T> InnerList;
  std::shared_ptr<const IComparer<T>> mComparer;
};

}  // namespace gameplay::AStar

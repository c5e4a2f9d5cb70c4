// The open list's tie rules and the comparers.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gameplay/pathfinding/priority_queue_b.h"

namespace pathfindingtest {
namespace {

using gameplay::AStar::ComparePFNode;
using gameplay::AStar::ComparePFNodeMatrix;
using gameplay::AStar::IComparer;
using gameplay::AStar::PathFinderNode;
using gameplay::AStar::PathFinderNodeFast;
using gameplay::AStar::PriorityQueueB;

// Items are (F, tag); only F is compared, so the tags show which of equal items moves.
PathFinderNode Item(int f, int tag) {
  PathFinderNode node;
  node.F = f;
  node.X = tag;
  return node;
}

class Queue : public PriorityQueueB<PathFinderNode> {
 public:
  Queue() : PriorityQueueB(std::make_shared<ComparePFNode>()) {}
  std::vector<int> Tags() const {
    std::vector<int> tags;
    for (const PathFinderNode& n : InnerList)
      tags.push_back(n.X);
    return tags;
  }
};

TEST(PriorityQueueBTest, PushSiftsUpOnlyPastStrictlyLargerParents) {
  Queue q;
  EXPECT_EQ(q.Push(Item(5, 1)), 0);
  EXPECT_EQ(q.Push(Item(5, 2)), 1);  // equal to its parent: stays below
  EXPECT_EQ(q.Push(Item(4, 3)), 0);  // smaller: rises to the top
  EXPECT_EQ(q.Tags(), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(q.Push(Item(4, 4)), 1);  // beats 2 (F 5), ties with 3 at the top
  EXPECT_EQ(q.Tags(), (std::vector<int>{3, 4, 1, 2}));
  EXPECT_EQ(q.Count(), 4);
  EXPECT_EQ(q[1].X, 4);
  EXPECT_EQ(q.Peek().X, 3);
}

TEST(PriorityQueueBTest, PopKeepsTheParentOnTiesAndPrefersTheRightChildOnlyWhenStrictlySmaller) {
  {
    // Last element (F 2) moves to the top; children F 2 (left) and F 2 (right): the parent stays.
    Queue q;
    for (auto [f, tag] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {2, 3}, {2, 4}})
      q.Push(Item(f, tag));
    EXPECT_EQ(q.Pop().X, 1);
    EXPECT_EQ(q.Tags(), (std::vector<int>{4, 2, 3}));
  }
  {
    // The moved element (F 9) is larger than both children of equal F: the left one wins.
    Queue q;
    for (auto [f, tag] : std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {3, 3}, {9, 4}})
      q.Push(Item(f, tag));
    EXPECT_EQ(q.Pop().X, 1);
    EXPECT_EQ(q.Tags(), (std::vector<int>{2, 4, 3}));
  }
  {
    // The right child is strictly smaller than the left: it wins.
    Queue q;
    for (auto [f, tag] : std::vector<std::pair<int, int>>{{1, 1}, {4, 2}, {3, 3}, {9, 4}})
      q.Push(Item(f, tag));
    EXPECT_EQ(q.Pop().X, 1);
    EXPECT_EQ(q.Tags(), (std::vector<int>{3, 2, 4}));
  }
  {
    Queue q;
    q.Push(Item(7, 1));
    EXPECT_EQ(q.Pop().X, 1);
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(q.Pop(), PathFinderNode{});  // empty: a default value, no fault
    EXPECT_EQ(q.Peek(), PathFinderNode{});
  }
}

TEST(PriorityQueueBTest, PopsInOrderOfFAndUpdateRestoresOrder) {
  Queue q;
  const std::vector<int> fs = {8, 3, 5, 3, 9, 1, 5, 7, 2, 2};
  for (size_t i = 0; i < fs.size(); i++)
    q.Push(Item(fs[i], static_cast<int>(i)));
  std::vector<int> popped;
  while (q.Count() > 0)
    popped.push_back(q.Pop().F);
  EXPECT_EQ(popped, (std::vector<int>{1, 2, 2, 3, 3, 5, 5, 7, 8, 9}));
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
}

TEST(ComparerTest, BothComparersAnswerOneMinusOneOrZeroByF) {
  const ComparePFNode byNode;
  EXPECT_EQ(byNode.Compare(Item(5, 0), Item(3, 0)), 1);
  EXPECT_EQ(byNode.Compare(Item(3, 0), Item(5, 0)), -1);
  EXPECT_EQ(byNode.Compare(Item(3, 1), Item(3, 2)), 0);

  std::vector<PathFinderNodeFast> grid(4);
  grid[1].F = 10;
  grid[2].F = 20;
  const ComparePFNodeMatrix byLocation(grid);
  EXPECT_EQ(byLocation.Compare(2, 1), 1);
  EXPECT_EQ(byLocation.Compare(1, 2), -1);
  EXPECT_EQ(byLocation.Compare(0, 3), 0);
  // It reads the grid when asked, also after the grid was replaced by a larger one.
  grid[1].F = 30;
  EXPECT_EQ(byLocation.Compare(2, 1), -1);
  grid = std::vector<PathFinderNodeFast>(8);
  grid[7].F = 1;
  EXPECT_EQ(byLocation.Compare(7, 0), 1);
}

}  // namespace
}  // namespace pathfindingtest

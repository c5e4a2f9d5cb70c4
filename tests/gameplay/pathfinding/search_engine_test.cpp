// The two search engines below MapTool: construction, settings, limits, the observer, the extra cost
// and the shared calc grid.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "gameplay/pathfinding/map_grid.h"
#include "gameplay/pathfinding/path_finder.h"
#include "gameplay/pathfinding/path_finder_fast.h"
#include "support/pathfinding/oracle_path_finder.h"
#include "tests/gameplay/pathfinding/grids.h"

namespace pathfindingtest {
namespace {

using gameplay::AStar::ByteGrid;
using gameplay::AStar::HeuristicFormula;
using gameplay::AStar::IPathFinder;
using gameplay::AStar::PathFinder;
using gameplay::AStar::PathFinderFast;
using gameplay::AStar::PathFinderNodeFast;
using gameplay::AStar::PathFinderNodeType;
using gameplay::AStar::Point2D;
using gameplay::AStar::PunishGrid;
using testing::ElementsAre;

// Drives PathFinder and PathFinderFast directly, without MapTool, and through their common
// IPathFinder interface where both must behave alike. The tests build a small grid, construct an
// engine on a pointer to it, change settings and compare the path text, the end's cost or the
// recorded observer events. PathFinderFast keeps its working records in one calc grid shared by
// the whole process, which outlives the engines. Tests that read those records therefore do so
// right after the search they are about, and size checks cannot assume an empty start except in a
// fresh process.
ByteGrid Open(int32_t side) {
  ByteGrid grid(side, side);
  for (int32_t x = 0; x < side; x++)
    for (int32_t y = 0; y < side; y++)
      grid(x, y) = 1;
  return grid;
}

std::string Text(const std::optional<gameplay::AStar::PathNodes>& path) {
  return gameplay::MapGrid::PathText(path);
}

// Only constructs the engine and runs no search. An empty result means the grid was accepted; an
// exception of another type is not caught here and fails the test.
template <class Engine>
std::string ErrorOf(const ByteGrid* grid) {
  try {
    Engine engine(grid);
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return "";
}

TEST(SearchEngineTest, ConstructorsRefuseGridsTheyCannotSearch) {
  EXPECT_EQ(ErrorOf<PathFinder>(nullptr), "Grid cannot be null");
  EXPECT_EQ(ErrorOf<PathFinderFast>(nullptr), "Grid cannot be null");
  // Each grid aims at one rule: 6 and 0 are not powers of two, 16 x 8 passes that check and fails
  // on unequal sides, and 1 is accepted because it is 2 to the power 0.
  const ByteGrid six(6, 6), empty(0, 0), wide(16, 8), square(16, 16), one(1, 1);
  EXPECT_EQ(ErrorOf<PathFinderFast>(&six), "Invalid Grid, size in X and Y must be power of 2");
  EXPECT_EQ(ErrorOf<PathFinderFast>(&empty), "Invalid Grid, size in X and Y must be power of 2");
  EXPECT_EQ(ErrorOf<PathFinderFast>(&wide), "Invalid Grid, size in X and Y must be equal and at most 32768");
  EXPECT_EQ(ErrorOf<PathFinderFast>(&square), "");
  EXPECT_EQ(ErrorOf<PathFinderFast>(&one), "");
  // The 4-connected search takes any shape.
  EXPECT_EQ(ErrorOf<PathFinder>(&six), "");
  EXPECT_EQ(ErrorOf<PathFinder>(&wide), "");
}

TEST(SearchEngineTest, DefaultsOfBothEngines) {
  const ByteGrid grid = Open(4);
  PathFinder plain(&grid);
  PathFinderFast fast(&grid);
  for (IPathFinder* engine : std::vector<IPathFinder*>{&plain, &fast}) {
    EXPECT_TRUE(engine->Stopped());
    EXPECT_TRUE(engine->Diagonals());
    EXPECT_EQ(engine->HeuristicEstimate(), 2);
    EXPECT_EQ(engine->SearchLimit(), 2000);
    EXPECT_FALSE(engine->PunishChangeDirection());
    EXPECT_FALSE(engine->TieBreaker());
    EXPECT_FALSE(engine->HeavyDiagonals());
    EXPECT_FALSE(engine->DebugProgress());
    EXPECT_FALSE(engine->DebugFoundPath());
    EXPECT_EQ(engine->CompletedTime(), 0.0);
  }
  EXPECT_EQ(plain.Formula(), HeuristicFormula::Manhattan);
  EXPECT_FALSE(plain.ReopenCloseNodes());
  EXPECT_EQ(fast.Formula(), HeuristicFormula::DiagonalShortCut);
  EXPECT_TRUE(fast.ReopenCloseNodes());
  EXPECT_EQ(fast.Punish(), nullptr);
  EXPECT_FALSE(fast.EnablePunish());

  plain.CompletedTime(1.5);
  EXPECT_EQ(plain.CompletedTime(), 1.5);
  ASSERT_TRUE(plain.FindPath({0, 0}, {3, 3}));
  EXPECT_EQ(plain.CompletedTime(), 1.5);  // the search never writes it
  EXPECT_TRUE(plain.Stopped());
}

TEST(SearchEngineTest, DiagonalsSwitchTheDirectionTable) {
  const ByteGrid grid = Open(8);
  PathFinder plain(&grid);
  PathFinderFast fast(&grid);
  EXPECT_EQ(Text(plain.FindPath({0, 0}, {2, 2})), "|0_0|1_1|2_2");
  // Smoothing drops (1, 1), which lies on the straight line between the two ends; the plain search
  // above lists it.
  EXPECT_EQ(Text(fast.FindPath({0, 0}, {2, 2})), "|0_0|2_2");
  plain.Diagonals(false);
  fast.Diagonals(false);
  EXPECT_EQ(Text(plain.FindPath({0, 0}, {2, 2})), "|0_0|1_0|2_0|2_1|2_2");
  // Without diagonals the fast search's steps come out of its 4-direction table, then get smoothed.
  EXPECT_EQ(Text(fast.FindPath({0, 0}, {2, 2})), "|0_0|2_2");
  fast.Diagonals(true);
  EXPECT_TRUE(fast.Diagonals());
}

TEST(SearchEngineTest, SearchLimitEndsTheSearchWithNothing) {
  const ByteGrid grid = Open(16);
  // The far corner is at least 15 diagonal steps away, well past both limits. Even a limit of 0
  // lets the start be expanded: the fast search then takes (1, 1) next and recognises it as the
  // end before the limit stops it.
  for (int32_t limit : {0, 3}) {
    PathFinder plain(&grid);
    PathFinderFast fast(&grid);
    plain.SearchLimit(limit);
    fast.SearchLimit(limit);
    EXPECT_FALSE(plain.FindPath({0, 0}, {15, 15})) << limit;
    EXPECT_FALSE(fast.FindPath({0, 0}, {15, 15})) << limit;
    EXPECT_TRUE(plain.Stopped());
    EXPECT_TRUE(fast.Stopped());
    // A path short enough to be found within the limit.
    EXPECT_EQ(Text(plain.FindPath({0, 0}, {0, 0})), "|0_0");
    EXPECT_EQ(Text(fast.FindPath({0, 0}, {1, 1})), "|0_0|1_1");
  }
}

TEST(SearchEngineTest, FindPathStopFromTheObserverEndsWithNothing) {
  const ByteGrid grid = Open(16);
  PathFinder plain(&grid);
  PathFinderFast fast(&grid);
  for (IPathFinder* engine : std::vector<IPathFinder*>{&plain, &fast}) {
    int currents = 0;
    engine->DebugProgress(true);
    // The token is needed to detach the observer before this loop pass ends, since it refers to
    // the local counter while the engine lives on. The count of exactly 3 shows that no further
    // cell is expanded after the stop request.
    const int32_t token =
        engine->AddPathFinderDebug([&](int, int, int, int, PathFinderNodeType type, int, int) {
          if (type == PathFinderNodeType::Current && ++currents == 3) engine->FindPathStop();
        });
    EXPECT_FALSE(engine->FindPath({0, 0}, {15, 15}));
    EXPECT_EQ(currents, 3);
    // A new search clears the request.
    engine->RemovePathFinderDebug(token);
    EXPECT_TRUE(engine->FindPath({0, 0}, {15, 15}));
  }
}

using Event = std::tuple<int, int, int, int, PathFinderNodeType, int, int>;

// Event fields follow the callback: from x, from y, x, y, type, total, cost. The observer stays
// attached and refers to the local list, so each caller passes an engine that it uses for this one
// search only.
std::vector<Event> Record(IPathFinder& engine, Point2D start, Point2D end) {
  std::vector<Event> events;
  engine.DebugProgress(true);
  engine.DebugFoundPath(true);
  engine.AddPathFinderDebug([&events](int fx, int fy, int x, int y, PathFinderNodeType type, int total,
                                      int cost) { events.emplace_back(fx, fy, x, y, type, total, cost); });
  engine.FindPath(start, end);
  return events;
}

TEST(SearchEngineTest, ObserverHearsStartEndEveryExpansionAndThePath) {
  using T = PathFinderNodeType;
  ByteGrid strip(1, 2);
  strip(0, 0) = strip(0, 1) = 1;
  PathFinder plain(&strip);
  // Opening (0, 1) gives cost 1 and total 1, as nothing is left to estimate. The end is announced
  // as Current but not closed. The path is then told from the end back to the start, and here the
  // "from" cell is the one told just before, with the end naming itself.
  EXPECT_THAT(Record(plain, {0, 0}, {0, 1}),
              ElementsAre(Event{0, 0, 0, 0, T::Start, -1, -1}, Event{0, 0, 0, 1, T::End, -1, -1},
                          Event{0, 0, 0, 0, T::Current, -1, -1}, Event{0, 0, 0, 1, T::Open, 1, 1},
                          Event{0, 0, 0, 0, T::Close, 2, 0}, Event{0, 0, 0, 1, T::Current, -1, -1},
                          Event{0, 1, 0, 1, T::Path, 1, 1}, Event{0, 1, 0, 0, T::Path, 2, 0}));

  const ByteGrid square = Open(2);
  PathFinderFast fast(&square);
  // With Manhattan and an estimate of 2, (1, 0) totals 1 + 2 * 1 = 3 and the end (1, 1) totals 1 +
  // 0 = 1, so the end is expanded next. The start carries a total of 2, not the 2 * (1 + 1) = 4
  // the formula would give. Unlike in the plain search, a Path event names the cell's parent as
  // "from".
  fast.Formula(HeuristicFormula::Manhattan);
  EXPECT_THAT(Record(fast, {0, 0}, {1, 1}),
              ElementsAre(Event{0, 0, 0, 0, T::Start, -1, -1}, Event{0, 0, 1, 1, T::End, -1, -1},
                          Event{0, 0, 0, 0, T::Current, -1, -1}, Event{0, 0, 1, 0, T::Open, 3, 1},
                          Event{0, 0, 0, 1, T::Open, 3, 1}, Event{0, 0, 1, 1, T::Open, 1, 1},
                          Event{0, 0, 0, 0, T::Close, 2, 0}, Event{0, 0, 1, 1, T::Current, -1, -1},
                          Event{0, 0, 1, 1, T::Path, 1, 1}, Event{0, 0, 0, 0, T::Path, 2, 0}));
}

TEST(SearchEngineTest, PunishNumIsMaxNumLessTheCappedPunishValue) {
  const ByteGrid grid = Open(4);
  PunishGrid punish(4, 4);
  punish(1, 0) = 2;
  punish(2, 0) = 3;
  punish(3, 0) = 9;
  punish(0, 1) = -4;
  PathFinderFast fast(&grid);
  // The result is 10 less the punish value, which is capped at 3: 2 gives 8, while 3 and 9 both
  // give 7. There is no lower cap, so -4 gives 14.
  fast.MaxNum(10);
  EXPECT_EQ(fast.GetPunishNum(1, 0), 0);  // not enabled
  fast.EnablePunish(true);
  EXPECT_EQ(fast.GetPunishNum(1, 0), 0);  // no grid
  fast.Punish(&punish);
  EXPECT_EQ(fast.GetPunishNum(0, 0), 10);
  EXPECT_EQ(fast.GetPunishNum(1, 0), 8);
  EXPECT_EQ(fast.GetPunishNum(2, 0), 7);
  EXPECT_EQ(fast.GetPunishNum(3, 0), 7);
  EXPECT_EQ(fast.GetPunishNum(0, 1), 14);
  EXPECT_EQ(fast.GetPunishNum(4, 0), 0);  // outside the punish grid
}

TEST(SearchEngineTest, PunishGridSteersTheFastSearch) {
  // Row 1 costs 5 more per step, every other cell 8 more: the way through row 1 is cheaper (57 against
  // 63). Smoothing sees only walls, so both ways come out as one straight leg; the end's cost tells them
  // apart.
  const ByteGrid grid = Open(8);
  // With MaxNum 8, a step into row 1 costs 1 + 8 - 3 = 6 and a step elsewhere 1 + 8 = 9. Along row
  // 0 that makes 7 * 9 = 63; the detour makes 6 to enter row 1, 7 * 6 = 42 along it and 9 to
  // leave, 57 in all.
  PunishGrid punish(8, 8);
  for (int32_t x = 0; x < 8; x++)
    punish(x, 1) = 3;
  PathFinderFast fast(&grid);
  fast.Formula(HeuristicFormula::Manhattan);
  fast.SearchLimit(INT32_MAX);
  // Diagonal steps would change the number of steps on both ways and with it the sums compared
  // here.
  fast.Diagonals(false);
  auto path = fast.FindPath({0, 0}, {7, 0});
  ASSERT_TRUE(path);
  EXPECT_EQ(Text(path), "|0_0|7_0");
  EXPECT_EQ(path->back().G, 7);
  fast.MaxNum(8);
  fast.EnablePunish(true);
  fast.Punish(&punish);
  path = fast.FindPath({0, 0}, {7, 0});
  ASSERT_TRUE(path);
  EXPECT_EQ(Text(path), "|0_0|7_0");
  // Smoothing removes cells but leaves the end's accumulated cost, so this still shows the way the
  // search really took.
  EXPECT_EQ(path->back().G, 57);
}

// The calc grid is process-wide; this process has already grown it in other tests, so grow it past its
// present size.
TEST(SearchEngineTest, CalcGridGrowsForALargerGridAndIsReusedForSmallerOnes) {
  int32_t side = 2;
  // Doubles until the square exceeds the present size: with 128 * 128 records in place it stops at
  // 256. The cast comes before the multiplication so that the product is formed in size_t and not
  // in 32 bits.
  while (static_cast<size_t>(side) * side <= PathFinderFast::CalcGridSize())
    side *= 2;
  const ByteGrid large = Open(side);
  const ByteGrid small = Open(side / 2);
  {
    PathFinderFast fast(&large);
    EXPECT_EQ(PathFinderFast::CalcGridSize(), static_cast<size_t>(side) * side);
    EXPECT_TRUE(fast.FindPath({0, 0}, {side - 1, side - 1}));
  }
  // Taken after the large engine is gone; the same address at the end shows that the smaller grid
  // neither shrank nor replaced the storage.
  const void* storage = PathFinderFast::CalcGridStorage();
  PathFinderFast fast(&small);
  EXPECT_TRUE(fast.FindPath({0, 0}, {side / 2 - 1, 0}));
  EXPECT_EQ(PathFinderFast::CalcGridSize(), static_cast<size_t>(side) * side);
  EXPECT_EQ(PathFinderFast::CalcGridStorage(), storage);
}

// The same story from a fresh process, where the first constructor creates the grid: 64, then 128, then
// 64 again. A death test in "threadsafe" style runs the statement in a newly started copy of this program.
TEST(SearchEngineDeathTest, CalcGridFromAFreshProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto scenario = [] {
    // The scenario runs in a child process, so each check ends it with its own exit code, which
    // tells the parent which step failed.
    auto check = [](bool ok, int code) {
      if (!ok) std::_Exit(code);
    };
    check(PathFinderFast::CalcGridSize() == 0, 10);
    const ByteGrid map64 = Open(64);
    const ByteGrid map128 = Open(128);
    PathFinderFast first(&map64);
    check(PathFinderFast::CalcGridSize() == 64 * 64, 11);
    check(first.FindPath({0, 0}, {63, 63}).has_value(), 12);
    PathFinderFast second(&map128);
    check(PathFinderFast::CalcGridSize() == 128 * 128, 13);
    check(second.FindPath({0, 0}, {127, 127}).has_value(), 14);
    const void* storage = PathFinderFast::CalcGridStorage();
    PathFinderFast third(&map64);
    check(third.FindPath({63, 0}, {0, 63}).has_value(), 15);
    check(PathFinderFast::CalcGridSize() == 128 * 128 && PathFinderFast::CalcGridStorage() == storage, 16);
    // The records read as the last search left them: its start is open or closed, cells it never touched
    // (beyond the 64-side grid's locations) read as zero.
    check(PathFinderFast::CalcGridRecord(63).Status == 2, 17);
    // Location 4101 lies past the 4096 locations of the 64-side grid. On the 128-side grid it is
    // cell (5, 32), far from the diagonal that the second search followed.
    check(PathFinderFast::CalcGridRecord(64 * 64 + 5) == PathFinderNodeFast{}, 18);
    // Reached only when the checks above hold; the death test expects the child to exit, and with
    // code 0.
    std::_Exit(0);
  };
  EXPECT_EXIT(scenario(), testing::ExitedWithCode(0), "");
}

TEST(SearchEngineTest, CalcGridRecordsMatchTheOracleAfterASearch) {
  Rng rng(7);
  const ByteGrid grid = RandomGrid(rng, 32, 32, GridKind::Cluttered, 30);
  PathFinderFast fast(&grid);
  gameplay::AStar::oracle::OraclePathFinderFast oracle(&grid);
  // Both engines are kept for the second, much shorter search, so records left by the first one
  // must agree as well as those newly written.
  for (auto [start, end] : std::vector<std::pair<Point2D, Point2D>>{{{1, 1}, {30, 29}}, {{5, 20}, {6, 21}}}) {
    fast.FindPath(start, end);
    oracle.FindPath(start, end);
    // Compares the 32 * 32 locations of this grid only, because the shared calc grid may have been
    // grown larger by other tests.
    for (size_t location = 0; location < 32 * 32; location++) {
      ASSERT_EQ(PathFinderFast::CalcGridRecord(location), oracle.CalcGrid()[location]) << location;
    }
  }
}

}  // namespace
}  // namespace pathfindingtest

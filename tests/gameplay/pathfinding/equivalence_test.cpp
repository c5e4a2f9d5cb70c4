// The production engines against the word-for-word oracles, on thousands of generated grids: same path
// text, same nodes (costs included), same observer reports, same calc grid records.

#include <gtest/gtest.h>

#include <climits>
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
using gameplay::AStar::PathFinderNodeType;
using gameplay::AStar::Point2D;
using gameplay::AStar::PunishGrid;
using gameplay::AStar::oracle::OraclePathFinder;
using gameplay::AStar::oracle::OraclePathFinderFast;

using Event = std::tuple<int, int, int, int, PathFinderNodeType, int, int>;

// Neither cell is bound to the grid: RandomQuery places some outside it, so do not index a grid
// with these values unchecked.
struct Query {
  Point2D start;
  Point2D end;
};

// Text for failure messages. GoogleTest evaluates what is streamed into an assertion only when it
// fails, so passing queries do not pay for the drawing.
std::string Describe(const ByteGrid& grid, const Query& q) {
  std::string text = "start " + std::to_string(q.start.X) + "," + std::to_string(q.start.Y) + " end " +
                     std::to_string(q.end.X) + "," + std::to_string(q.end.Y) + "\n";
  // Above 4096 cells only the two end points are given; a 64 by 64 grid is still drawn, a 128 by
  // 128 one is not.
  if (grid.Size() > 64 * 64) return text;
  for (int32_t y = 0; y < grid.YExtent(); y++) {
    // One text line per y with x running to the right; a blocked cell shows as '#' and a cell of
    // cost 3 as '3'.
    for (int32_t x = 0; x < grid.XExtent(); x++)
      text += grid(x, y) == 0 ? '#' : static_cast<char>('0' + grid(x, y));
    text += '\n';
  }
  return text;
}

// Draws until a cell of the wanted sort turns up. After 64 misses it settles for any cell, so it
// ends even on a grid without a blocked cell, and callers cannot rely on getting the sort they
// asked for.
Point2D AnyCell(Rng& rng, const ByteGrid& grid, bool passable) {
  for (int tries = 0; tries < 64; tries++) {
    // Braces fix the order of the draws, X before Y. As arguments of a plain function call they
    // could be drawn in either order, and one seed could give different queries on different
    // compilers.
    const Point2D p{rng.Below(grid.XExtent()), rng.Below(grid.YExtent())};
    if ((grid(p.X, p.Y) != 0) == passable) return p;
  }
  return Point2D{rng.Below(grid.XExtent()), rng.Below(grid.YExtent())};
}

// Mostly passable pairs; also the same cell, blocked ends and starts, and cells outside the grid.
Query RandomQuery(Rng& rng, const ByteGrid& grid) {
  Query q{AnyCell(rng, grid, true), AnyCell(rng, grid, true)};
  // Out of 100 draws, 8 repeat the start as the end, 6 ask for a blocked end, 6 for a blocked
  // start, 3 put the end right of the grid, 2 put the start at x -1 or -2, and 20 make a hop of up
  // to 4 cells each way, clamped to the grid. The other 55 keep the first pair.
  const int kind = rng.Below(100);
  if (kind < 8)
    q.end = q.start;
  else if (kind < 14)
    q.end = AnyCell(rng, grid, false);
  else if (kind < 20)
    q.start = AnyCell(rng, grid, false);
  else if (kind < 23)
    q.end = Point2D{grid.XExtent() + rng.Below(3), rng.Below(grid.YExtent())};
  else if (kind < 25)
    q.start = Point2D{-1 - rng.Below(2), rng.Below(grid.YExtent())};
  else if (kind < 45) {
    // Short hops, where the end is near.
    q.end = Point2D{std::clamp(q.start.X + rng.Below(9) - 4, 0, grid.XExtent() - 1),
                    std::clamp(q.start.Y + rng.Below(9) - 4, 0, grid.YExtent() - 1)};
  }
  return q;
}

// The handler keeps a reference to the vector, so the vector must stay alive for as long as the
// engine searches.
void Observe(IPathFinder& engine, std::vector<Event>& events) {
  engine.DebugProgress(true);
  engine.DebugFoundPath(true);
  engine.AddPathFinderDebug([&events](int fx, int fy, int x, int y, PathFinderNodeType type, int total,
                                      int cost) { events.emplace_back(fx, fy, x, y, type, total, cost); });
}

// What MapTool asks of each engine.
void ConfigurePlain(IPathFinder& e) {
  e.Diagonals(false);
  e.Formula(HeuristicFormula::Manhattan);
  e.HeuristicEstimate(2);
  e.ReopenCloseNodes(true);
  e.SearchLimit(INT32_MAX);
}
// A template, so that it can set the punish options and MaxNum on a concrete fast engine instead
// of going through IPathFinder.
template <class Fast>
void ConfigureFast(Fast& e, int32_t side) {
  e.Formula(HeuristicFormula::Manhattan);
  // The plain search is configured without diagonals, so the two paths of one query may differ;
  // each is compared only with its own oracle.
  e.Diagonals(true);
  e.ReopenCloseNodes(true);
  e.Punish(nullptr);
  e.HeuristicEstimate(2);
  e.SearchLimit(INT32_MAX);
  e.MaxNum(side);
  e.EnablePunish(false);
}

// Half of the grids are Cluttered and a quarter each Open and Maze. Costs is not returned here;
// the settings test picks it separately.
GridKind AnyKind(Rng& rng) {
  switch (rng.Below(4)) {
    case 0:
      return GridKind::Open;
    case 1:
      return GridKind::Maze;
    default:
      return GridKind::Cluttered;
  }
}

// MapTool's requests: the texts MapGrid gives against the oracles configured as MapTool configures them.
TEST(EquivalenceTest, MapToolRequestsMatchTheOracles) {
  // The seed is fixed, so a failing query comes back on the next run. Adding or removing a draw
  // anywhere shifts all grids and queries after it.
  Rng rng(20240501);
  int grids = 0, queries = 0, found = 0;
  // A failed ASSERT inside the lambda returns from the lambda only, so the later sizes still run.
  auto run = [&](int32_t side, int count, int queriesPerGrid) {
    for (int g = 0; g < count; g++) {
      const GridKind kind = AnyKind(rng);
      const ByteGrid cells = RandomGrid(rng, side, side, kind, 5 + rng.Below(45));
      gameplay::MapGrid map;
      ASSERT_TRUE(map.Init(side, side));
      for (int32_t x = 0; x < side; x++)
        for (int32_t y = 0; y < side; y++)
          map.UpdateMap(x, y, cells(x, y));
      grids++;
      for (int i = 0; i < queriesPerGrid; i++) {
        const Query q = RandomQuery(rng, cells);
        // The oracles are new for each query while the map serves all queries of its grid, so
        // anything a search leaves behind in the map shows up as a difference.
        OraclePathFinder plainOracle(&map.fixedObstruction);
        ConfigurePlain(plainOracle);
        OraclePathFinderFast fastOracle(&map.fixedObstruction);
        ConfigureFast(fastOracle, side);
        const std::string plain = map.FindPath(q.start.X, q.start.Y, q.end.X, q.end.Y);
        const std::string fast = map.FindFastPath(q.start.X, q.start.Y, q.end.X, q.end.Y);
        ASSERT_EQ(plain, gameplay::MapGrid::PathText(plainOracle.FindPath(q.start, q.end)))
            << Describe(cells, q);
        ASSERT_EQ(fast, gameplay::MapGrid::PathText(fastOracle.FindPath(q.start, q.end)))
            << Describe(cells, q);
        queries++;
        found += !fast.empty();
      }
    }
  };
  run(4, 400, 6);
  run(8, 1000, 6);
  run(16, 1000, 5);
  run(32, 250, 4);
  run(64, 24, 4);
  run(128, 3, 3);
  // The calls above make 14505 queries when none fails, so at least 7253 of them must give a fast
  // path.
  EXPECT_GT(found, queries / 2);  // mostly real searches, not early outs
  RecordProperty("grids", grids);
  RecordProperty("queries", queries);
}

// One set of values goes to an engine and its oracle alike, so a difference in results cannot come
// from the setup.
struct Settings {
  HeuristicFormula formula = HeuristicFormula::Manhattan;
  int32_t estimate = 2;
  bool diagonals = true;
  bool heavy = false;
  bool punishChange = false;
  bool tieBreaker = false;
  bool reopen = true;
  int32_t searchLimit = INT32_MAX;
  bool enablePunish = false;
  int32_t maxNum = 0;

  static Settings Random(Rng& rng) {
    Settings s;
    s.formula = static_cast<HeuristicFormula>(rng.Below(8));  // 0 and 7 lie outside the enumeration
    s.estimate = rng.Below(5);
    s.diagonals = rng.Chance(60);
    s.heavy = rng.Chance(30);
    s.punishChange = rng.Chance(30);
    s.tieBreaker = rng.Chance(30);
    s.reopen = rng.Chance(50);
    // Now and then the limit is 0 to 39, so that searches which give up early are compared as
    // well.
    s.searchLimit = rng.Chance(15) ? rng.Below(40) : INT32_MAX;
    s.enablePunish = rng.Chance(30);
    s.maxNum = 3 + rng.Below(6);
    return s;
  }
  void Apply(IPathFinder& e) const {
    e.Formula(formula);
    e.HeuristicEstimate(estimate);
    e.Diagonals(diagonals);
    e.HeavyDiagonals(heavy);
    e.PunishChangeDirection(punishChange);
    e.TieBreaker(tieBreaker);
    e.ReopenCloseNodes(reopen);
    e.SearchLimit(searchLimit);
  }
  template <class Fast>
  void ApplyPunish(Fast& e, const PunishGrid* punish) const {
    // Passed even when enablePunish is false, so a filled punish grid that is switched off is
    // covered too.
    e.Punish(punish);
    e.EnablePunish(enablePunish);
    e.MaxNum(maxNum);
  }
};

// Every setting, costs above 1, any grid shape for the 4-connected search: the full node lists and every
// observer report must agree, and the fast search's calc grid must read the same afterwards.
TEST(EquivalenceTest, EnginesMatchTheOraclesUnderEverySetting) {
  Rng rng(99);
  int compared = 0;
  for (int g = 0; g < 900; g++) {
    const bool square = rng.Chance(70);
    // Gives 2, 4, 8 or 16. Grids that are not square take any width and height from 1 to 20 and go
    // to the plain search only.
    const int32_t side = 1 << (1 + rng.Below(4));  // 2 to 16
    const int32_t width = square ? side : 1 + rng.Below(20);
    const int32_t height = square ? side : 1 + rng.Below(20);
    const GridKind kind = rng.Chance(40) ? GridKind::Costs : AnyKind(rng);
    const ByteGrid grid = RandomGrid(rng, width, height, kind, 5 + rng.Below(40));
    PunishGrid punish(width, height);
    // Punish values run from -1 to 4, so a negative one and zero are included.
    for (int32_t x = 0; x < width; x++)
      for (int32_t y = 0; y < height; y++)
        punish(x, y) = rng.Below(6) - 1;

    for (int i = 0; i < 3; i++) {
      const Settings settings = Settings::Random(rng);
      const Query q = RandomQuery(rng, grid);
      const bool observe = rng.Chance(30);
      {
        PathFinder engine(&grid);
        OraclePathFinder oracle(&grid);
        settings.Apply(engine);
        settings.Apply(oracle);
        // Without observers both lists stay empty and their comparison holds trivially; the path
        // comparison does the work then.
        std::vector<Event> engineEvents, oracleEvents;
        if (observe) {
          Observe(engine, engineEvents);
          Observe(oracle, oracleEvents);
        }
        ASSERT_EQ(engine.FindPath(q.start, q.end), oracle.FindPath(q.start, q.end)) << Describe(grid, q);
        ASSERT_EQ(engineEvents, oracleEvents) << Describe(grid, q);
        ASSERT_EQ(engine.Stopped(), oracle.Stopped());
      }
      // Tests the flag, not the extents: a grid from the other branch that happens to have equal
      // sides is skipped as well.
      if (square) {
        PathFinderFast engine(&grid);
        OraclePathFinderFast oracle(&grid);
        settings.Apply(engine);
        settings.Apply(oracle);
        settings.ApplyPunish(engine, &punish);
        settings.ApplyPunish(oracle, &punish);
        std::vector<Event> engineEvents, oracleEvents;
        if (observe) {
          Observe(engine, engineEvents);
          Observe(oracle, oracleEvents);
        }
        ASSERT_EQ(engine.FindPath(q.start, q.end), oracle.FindPath(q.start, q.end)) << Describe(grid, q);
        ASSERT_EQ(engineEvents, oracleEvents) << Describe(grid, q);
        // The records are read through the class, not through an engine object, so they must be
        // compared before another fast search runs.
        for (size_t location = 0; location < grid.Size(); location++) {
          ASSERT_EQ(PathFinderFast::CalcGridRecord(location), OraclePathFinderFast::CalcGrid()[location])
              << location << "\n"
              << Describe(grid, q);
        }
      }
      compared++;
    }
  }
  RecordProperty("compared", compared);
}

// Line of sight between every pair of cells of generated grids.
TEST(EquivalenceTest, LineOfSightMatchesTheOracle) {
  Rng rng(5);
  for (int g = 0; g < 24; g++) {
    const int32_t side = 4 + rng.Below(13);
    const ByteGrid grid = RandomGrid(rng, side, side, GridKind::Cluttered, 5 + rng.Below(30));
    for (int32_t a = 0; a < side * side; a++) {
      // The end cell moves on by 1 to 3 at a time, so each start meets a random share of the ends,
      // beginning with cell 0.
      for (int32_t b = 0; b < side * side; b += 1 + rng.Below(3)) {
        // Unpacks a cell number row by row: with side 5, number 13 is x 3, y 2.
        const int32_t sx = a % side, sy = a / side, ex = b % side, ey = b / side;
        ASSERT_EQ(PathFinderFast::hasBarrier(grid, sx, sy, ex, ey),
                  gameplay::AStar::oracle::OracleHasBarrier(grid, sx, sy, ex, ey))
            << sx << "," << sy << " -> " << ex << "," << ey << "\n"
            << Describe(grid, {{sx, sy}, {ex, ey}});
      }
    }
  }
}

}  // namespace
}  // namespace pathfindingtest

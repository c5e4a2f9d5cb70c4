// Grid path finding: MapTool's two searches against their word-for-word forms (the oracles the tests
// compare with, giving the same paths) on the same queries. Grids of 256 and 1024 cells a side, random
// walls at 25 % and mazes; short queries (end within 32 cells) and long ones (corner to corner). Each
// iteration runs a whole query set, so every variant does the same work.
//
// Each ratio is the median of rounds that alternate its two sides (bench/support/ratio.h). Goals, printed
// with the ratios at the end: fast queries on 1024, short and long, at least 20x faster than the literal
// fast search. On a 4096-cell map (walls and maze) one long query: the first, with the search's arrays
// cold, within 2x of a later one, and the memory it adds within 2x of the map's own cells.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/ratio.h"
#include "gameplay/pathfinding/map_grid.h"
#include "gameplay/pathfinding/path_finder_fast.h"
#include "support/pathfinding/oracle_path_finder.h"
#include "tests/gameplay/pathfinding/grids.h"

namespace {

using gameplay::MapGrid;
using gameplay::AStar::ByteGrid;
using gameplay::AStar::Point2D;
using pathfindingtest::GridKind;
using pathfindingtest::Rng;

struct Query {
  Point2D start;
  Point2D end;
};

struct Setup {
  MapGrid map;
  std::vector<Query> shortQueries;
  std::vector<Query> longQueries;
};

Point2D Passable(Rng& rng, const ByteGrid& g, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, g.XExtent() - 1), y1 = std::min(y1, g.YExtent() - 1);
  for (int tries = 0; tries < 10000; tries++) {
    const Point2D p{x0 + rng.Below(x1 - x0 + 1), y0 + rng.Below(y1 - y0 + 1)};
    if (g(p.X, p.Y) != 0) return p;
  }
  return {x0, y0};
}

// Queries with a path for both searches.
bool Reachable(const MapGrid& map, const Query& q) {
  return !map.FindFastPath(q.start.X, q.start.Y, q.end.X, q.end.Y).empty() &&
         !map.FindPath(q.start.X, q.start.Y, q.end.X, q.end.Y).empty();
}

const Setup& GetSetup(int32_t side, bool maze) {
  static std::map<std::pair<int32_t, bool>, Setup> setups;
  auto [it, fresh] = setups.try_emplace({side, maze});
  Setup& s = it->second;
  if (!fresh) return s;
  Rng rng(static_cast<uint64_t>(side) * 31 + maze);
  const ByteGrid cells =
      pathfindingtest::RandomGrid(rng, side, side, maze ? GridKind::Maze : GridKind::Cluttered, 25);
  s.map.Init(side, side);
  for (int32_t x = 0; x < side; x++)
    for (int32_t y = 0; y < side; y++)
      s.map.UpdateMap(x, y, cells(x, y));
  const ByteGrid& g = s.map.fixedObstruction;
  while (s.shortQueries.size() < 32) {
    const Point2D a = Passable(rng, g, 0, 0, side - 1, side - 1);
    const Point2D b = Passable(rng, g, a.X - 32, a.Y - 32, a.X + 32, a.Y + 32);
    if (!(a == b) && Reachable(s.map, {a, b})) s.shortQueries.push_back({a, b});
  }
  const int32_t corner = side / 8;
  while (s.longQueries.size() < 4) {
    const bool flip = s.longQueries.size() % 2 == 1;
    Point2D a = Passable(rng, g, 0, 0, corner, corner);
    Point2D b = Passable(rng, g, side - 1 - corner, side - 1 - corner, side - 1, side - 1);
    if (flip) std::swap(a.X, b.X);
    if (Reachable(s.map, {a, b})) s.longQueries.push_back({a, b});
  }
  return s;
}

std::string LiteralPlain(const MapGrid& map, const Query& q) {
  return gameplay::AStar::oracle::OracleMapToolPath(map.fixedObstruction, q.start, q.end);
}

std::string LiteralFast(const MapGrid& map, const Query& q) {
  return gameplay::AStar::oracle::OracleMapToolFastPath(map.fixedObstruction, q.start, q.end);
}

enum class Variant { Fast, FastLiteral, Plain, PlainLiteral };
constexpr const char* kVariantNames[] = {"Fast", "FastLiteral", "Plain", "PlainLiteral"};

void RunSet(benchmark::State& state, int32_t side, bool maze, bool longQueries, Variant variant) {
  const Setup& s = GetSetup(side, maze);
  const std::vector<Query>& queries = longQueries ? s.longQueries : s.shortQueries;
  for (auto _ : state) {
    size_t total = 0;
    for (const Query& q : queries) {
      switch (variant) {
        case Variant::Fast:
          total += s.map.FindFastPath(q.start.X, q.start.Y, q.end.X, q.end.Y).size();
          break;
        case Variant::FastLiteral:
          total += LiteralFast(s.map, q).size();
          break;
        case Variant::Plain:
          total += s.map.FindPath(q.start.X, q.start.Y, q.end.X, q.end.Y).size();
          break;
        case Variant::PlainLiteral:
          total += LiteralPlain(s.map, q).size();
          break;
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * queries.size()));
}

std::string Name(int32_t side, bool maze, bool longQueries, Variant variant) {
  return std::string(kVariantNames[static_cast<int>(variant)]) + "/" + std::to_string(side) + "/" +
         (maze ? "maze" : "walls25") + "/" + (longQueries ? "long" : "short");
}

// The literal 4-connected search scans its lists for every neighbour: on long queries over a 1024 maze
// one query takes minutes, so that pair is left out.
bool Measured(int32_t side, bool maze, bool longQueries, Variant variant) {
  return !(variant == Variant::PlainLiteral && side == 1024 && longQueries && maze);
}

// --- A large map: 4096 cells a side, one long query -------------------------------------------------

constexpr int32_t kLargeSide = 4096;

const Setup& LargeSetup(bool maze) {
  static std::map<bool, Setup> setups;
  auto [it, fresh] = setups.try_emplace(maze);
  Setup& s = it->second;
  if (!fresh) return s;
  Rng rng(static_cast<uint64_t>(kLargeSide) * 31 + maze);
  const ByteGrid cells = pathfindingtest::RandomGrid(rng, kLargeSide, kLargeSide,
                                                     maze ? GridKind::Maze : GridKind::Cluttered, 25);
  s.map.Init(kLargeSide, kLargeSide);
  for (int32_t x = 0; x < kLargeSide; x++)
    for (int32_t y = 0; y < kLargeSide; y++)
      s.map.UpdateMap(x, y, cells(x, y));
  const ByteGrid& g = s.map.fixedObstruction;
  const int32_t corner = kLargeSide / 8;
  while (s.longQueries.empty()) {
    const Point2D a = Passable(rng, g, 0, 0, corner, corner);
    const Point2D b =
        Passable(rng, g, kLargeSide - 1 - corner, kLargeSide - 1 - corner, kLargeSide - 1, kLargeSide - 1);
    if (!s.map.FindFastPath(a.X, a.Y, b.X, b.Y).empty()) s.longQueries.push_back({a, b});
  }
  return s;
}

std::size_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long size = 0, resident = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The query on a map whose search arrays are cold (given back, as after leaving another large map), and
// the same query again.
void LargeQuery(benchmark::State& state, bool maze, bool first) {
  const Setup& s = LargeSetup(maze);
  const Query& q = s.longQueries.front();
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      gameplay::AStar::PathFinderFast::ReleaseCalcGrid();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(s.map.FindFastPath(q.start.X, q.start.Y, q.end.X, q.end.Y).size());
  }
}

std::string LargeName(bool maze, bool first) {
  return std::string("Fast/4096/") + (maze ? "maze" : "walls25") + "/long/" + (first ? "first" : "later");
}

// The memory one cold query adds, against the map's own cells (a byte each).
void PrintLargeMemory(bool maze) {
  const Setup& s = LargeSetup(maze);
  const Query& q = s.longQueries.front();
  gameplay::AStar::PathFinderFast::ReleaseCalcGrid();
  const std::size_t before = ResidentBytes();
  s.map.FindFastPath(q.start.X, q.start.Y, q.end.X, q.end.Y);
  const std::size_t after = ResidentBytes();
  const double share = static_cast<double>(after > before ? after - before : 0) /
                       static_cast<double>(s.map.fixedObstruction.Size());
  bench::PrintFigure(
      std::string("memory of a long query / the map's cells, 4096/") + (maze ? "maze" : "walls25"), share,
      bench::Goal::AtMost(2));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios;
  for (const bool maze : {false, true}) {
    for (const bool first : {true, false}) {
      benchmark::RegisterBenchmark(LargeName(maze, first).c_str(), LargeQuery, maze, first)
          ->Unit(benchmark::kMillisecond);
    }
    ratios.push_back(
        bench::Ratio::Time(std::string("first long query / a later one, 4096/") + (maze ? "maze" : "walls25"),
                           LargeName(maze, true), LargeName(maze, false), bench::Goal::AtMost(2)));
  }
  for (const int32_t side : {256, 1024}) {
    for (const bool maze : {false, true}) {
      for (const bool longQueries : {false, true}) {
        for (const Variant v : {Variant::Fast, Variant::FastLiteral, Variant::Plain, Variant::PlainLiteral}) {
          if (!Measured(side, maze, longQueries, v)) continue;
          auto* b = benchmark::RegisterBenchmark(Name(side, maze, longQueries, v).c_str(), RunSet, side, maze,
                                                 longQueries, v);
          b->Unit(benchmark::kMillisecond);
          // The literal 4-connected search runs its set once per sample: on mazes one set takes seconds.
          if (v == Variant::PlainLiteral) b->Iterations(1);
        }
        // Every ratio is the baseline's time over the production search's: above 1 is faster.
        const std::string label =
            std::to_string(side) + "/" + (maze ? "maze" : "walls25") + "/" + (longQueries ? "long" : "short");
        auto ratio = [&](const char* what, Variant measured, Variant baseline, bench::Goal goal) {
          if (!Measured(side, maze, longQueries, baseline)) return;
          ratios.push_back(bench::Ratio::Speed(std::string(what) + " " + label,
                                               Name(side, maze, longQueries, measured),
                                               Name(side, maze, longQueries, baseline), goal));
        };
        ratio("fast:literal", Variant::Fast, Variant::FastLiteral,
              side == 1024 ? bench::Goal::AtLeast(20) : bench::Goal{});
        ratio("plain:literal", Variant::Plain, Variant::PlainLiteral, {});
      }
    }
  }
  // The memory figures need the large maps, which take a few seconds to build: only when the 4096 queries
  // are selected too.
  std::string filter;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with("--benchmark_filter="))
      filter = argv[i] + std::strlen("--benchmark_filter=");
  for (const bool maze : {false, true})
    if (bench::detail::Selected(filter, LargeName(maze, true))) PrintLargeMemory(maze);
  return bench::RunWithRatios(argc, argv, bench::Clock::kCpu, ratios);
}

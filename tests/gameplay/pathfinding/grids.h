#pragma once
// Grids for the path finding tests: drawn from text, or generated from a seed (open, cluttered, mazes).

#include <cstdint>
#include <string>
#include <vector>

#include "gameplay/pathfinding/grid.h"
#include "gameplay/pathfinding/map_grid.h"

namespace pathfindingtest {

// splitmix64: the same numbers on every standard library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, n).
  int32_t Below(int32_t n) { return static_cast<int32_t>(Next() % static_cast<uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  uint64_t state_;
};

// Rows of '.' (1), '#' (0) or a digit (that cost); row j holds the cells (x, j).
inline gameplay::AStar::ByteGrid GridFromRows(const std::vector<std::string>& rows) {
  const int32_t height = static_cast<int32_t>(rows.size());
  const int32_t width = height == 0 ? 0 : static_cast<int32_t>(rows[0].size());
  gameplay::AStar::ByteGrid grid(width, height);
  for (int32_t y = 0; y < height; y++) {
    for (int32_t x = 0; x < width; x++) {
      const char c = rows[y][x];
      grid(x, y) = c == '#' ? 0 : (c == '.' ? 1 : static_cast<uint8_t>(c - '0'));
    }
  }
  return grid;
}

// A MapTool-style map: Init(width, height), then the rows opened cell by cell.
inline gameplay::MapGrid MapFromRows(const std::vector<std::string>& rows) {
  gameplay::MapGrid map;
  map.Init(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); y++) {
    for (int32_t x = 0; x < static_cast<int32_t>(rows[y].size()); x++)
      map.UpdateMap(x, y, rows[y][x] != '#');
  }
  return map;
}

enum class GridKind { Open, Cluttered, Maze, Costs };

// Walls at `percent` of the cells (Costs: passable cells cost 1 to 4).
inline gameplay::AStar::ByteGrid RandomGrid(Rng& rng, int32_t width, int32_t height, GridKind kind,
                                            int percent) {
  gameplay::AStar::ByteGrid grid(width, height);
  if (kind == GridKind::Maze) {
    // Depth-first carving on the odd cells; every open cell is reachable from every other.
    std::vector<std::pair<int32_t, int32_t>> stack;
    if (width > 1 && height > 1) {
      stack.emplace_back(1, 1);
      grid(1, 1) = 1;
    }
    static constexpr int kSteps[4][2] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      int options[4];
      int count = 0;
      for (int d = 0; d < 4; d++) {
        const int32_t nx = x + kSteps[d][0];
        const int32_t ny = y + kSteps[d][1];
        if (nx > 0 && ny > 0 && nx < width - 1 && ny < height - 1 && grid(nx, ny) == 0) options[count++] = d;
      }
      if (count == 0) {
        stack.pop_back();
        continue;
      }
      const int d = options[rng.Below(count)];
      grid(x + kSteps[d][0] / 2, y + kSteps[d][1] / 2) = 1;
      grid(x + kSteps[d][0], y + kSteps[d][1]) = 1;
      stack.emplace_back(x + kSteps[d][0], y + kSteps[d][1]);
    }
    // A few extra openings make loops, so that several routes compete.
    for (int32_t i = 0; i < width * height / 40; i++)
      grid(rng.Below(width), rng.Below(height)) = 1;
    return grid;
  }
  for (int32_t x = 0; x < width; x++) {
    for (int32_t y = 0; y < height; y++) {
      const bool wall = kind != GridKind::Open && rng.Chance(percent);
      grid(x, y) = wall ? 0 : (kind == GridKind::Costs ? static_cast<uint8_t>(1 + rng.Below(4)) : 1);
    }
  }
  return grid;
}

}  // namespace pathfindingtest

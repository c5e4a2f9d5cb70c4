#include "render/pathfinding/map_drawer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gameplay/pathfinding/map_tool.h"

namespace render {
namespace {

// The cell whose span holds the centre of pixel `pixel`, along one axis; -1 before the first.
int CellAt(int pixel, float start, float cellSize) {
  return static_cast<int>(std::floor((static_cast<float>(pixel) + 0.5f - start) / cellSize));
}

// Pixels [begin, end) along one axis whose centres lie in one cell; `starts` when the pixel before
// `begin` lies in another cell (or none), which is where a grid line is drawn.
struct Run {
  int begin, end, cell;
  bool starts;
};

// The runs of pixels [from, to) over cells 0..cells-1 that start at `start`, `cellSize` pixels each.
// Pixels outside the cells belong to no run.
std::vector<Run> Runs(int from, int to, float start, float cellSize, int cells) {
  std::vector<Run> runs;
  for (int pixel = from; pixel < to; ++pixel) {
    const int cell = CellAt(pixel, start, cellSize);
    if (cell < 0 || cell >= cells) continue;
    if (!runs.empty() && runs.back().cell == cell && runs.back().end == pixel) {
      ++runs.back().end;
      continue;
    }
    runs.push_back({pixel, pixel + 1, cell, cell != CellAt(pixel - 1, start, cellSize)});
  }
  return runs;
}

PixelRect Span(int x0, int y0, int x1, int y1) {
  return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
          static_cast<float>(y1 - y0)};
}

}  // namespace

void AddMapDrawer(Drawers& drawers) {
  drawers.Add<gameplay::MapTool>([](const gameplay::MapTool& tool, const DrawContext& at) {
    const gameplay::MapGrid& map = tool.Map();
    if (!map.Initialized() || map.width < 1 || map.heigth < 1) return;
    if (!(at.rect.width > 0 && at.rect.height > 0)) return;
    const int columns = std::min(map.width, map.fixedObstruction.XExtent());
    const int rows = std::min(map.heigth, map.fixedObstruction.YExtent());
    const float cellWidth = at.rect.width / static_cast<float>(map.width);
    const float cellHeight = at.rect.height / static_cast<float>(map.heigth);
    const bool lined = cellWidth >= 4.0f && cellHeight >= 4.0f;
    // Runs of pixels rather than cells: a map of 4096 × 4096 cells costs what the picture's pixels
    // cost, not sixteen million rectangles, and a large cell is one rectangle, not a pixel at a time.
    const int x0 = std::max(0, static_cast<int>(std::lround(std::max(at.rect.x, -1.0e6f))));
    const int y0 = std::max(0, static_cast<int>(std::lround(std::max(at.rect.y, -1.0e6f))));
    const int x1 = std::min(at.canvas.Width(),
                            static_cast<int>(std::lround(std::min(at.rect.x + at.rect.width, 1.0e6f))));
    const int y1 = std::min(at.canvas.Height(),
                            static_cast<int>(std::lround(std::min(at.rect.y + at.rect.height, 1.0e6f))));
    const std::vector<Run> across = Runs(x0, x1, at.rect.x, cellWidth, columns);
    const std::vector<Run> down = Runs(y0, y1, at.rect.y, cellHeight, rows);
    for (const Run& row : down) {
      for (const Run& column : across) {
        const bool open = map.fixedObstruction(column.cell, row.cell) != 0;
        at.canvas.FillRect(Span(column.begin, row.begin, column.end, row.end),
                           open ? kOpenCell : kBlockedCell);
        if (!lined) continue;
        // A line along the cell's first row and first column, each pixel blended once.
        if (row.starts)
          at.canvas.FillRect(Span(column.begin, row.begin, column.end, row.begin + 1), kGridLine);
        if (column.starts)
          at.canvas.FillRect(Span(column.begin, row.begin + (row.starts ? 1 : 0), column.begin + 1, row.end),
                             kGridLine);
      }
    }
  });
}

}  // namespace render

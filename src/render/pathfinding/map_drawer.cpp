#include "render/pathfinding/map_drawer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gameplay/pathfinding/map_tool.h"

namespace render {
namespace {

// The cell whose span holds the centre of pixel `pixel`, along one axis; -1 before the first.
int CellAt(int pixel, float start, float cellSize) {
  // Sampling the pixel's centre gives each pixel one cell. With start 10 and cell size 4, pixel 13
  // gives 3.5 / 4, cell 0, and pixel 14 gives 4.5 / 4, cell 1.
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

void DrawMapCells(Canvas& canvas, const gameplay::MapGrid& map, const PixelRect& rect,
                  const MapStyle& style) {
  if (!map.Initialized() || map.width < 1 || map.heigth < 1) return;
  if (!(rect.width > 0 && rect.height > 0)) return;
  const int columns = std::min(map.width, map.fixedObstruction.XExtent());
  const int rows = std::min(map.heigth, map.fixedObstruction.YExtent());
  const float cellWidth = rect.width / static_cast<float>(map.width);
  const float cellHeight = rect.height / static_cast<float>(map.heigth);
  const bool lined = cellWidth >= style.minLinedCell && cellHeight >= style.minLinedCell;
  // Runs of pixels rather than cells: a map of 4096 × 4096 cells costs what the picture's pixels cost,
  // not sixteen million rectangles, and a large cell is one rectangle, not a pixel at a time.
  const int x0 = std::max(0, static_cast<int>(std::lround(std::max(rect.x, -1.0e6f))));
  const int y0 = std::max(0, static_cast<int>(std::lround(std::max(rect.y, -1.0e6f))));
  const int x1 =
      std::min(canvas.Width(), static_cast<int>(std::lround(std::min(rect.x + rect.width, 1.0e6f))));
  const int y1 =
      std::min(canvas.Height(), static_cast<int>(std::lround(std::min(rect.y + rect.height, 1.0e6f))));
  const std::vector<Run> across = Runs(x0, x1, rect.x, cellWidth, columns);
  const std::vector<Run> down = Runs(y0, y1, rect.y, cellHeight, rows);
  for (const Run& row : down) {
    for (const Run& column : across) {
      const bool open = map.fixedObstruction(column.cell, row.cell) != 0;
      canvas.FillRect(Span(column.begin, row.begin, column.end, row.end), open ? style.open : style.blocked);
      if (!lined || !(open || style.linesOnBlocked)) continue;
      // A line along the cell's first row and first column, each pixel blended once.
      if (row.starts) canvas.FillRect(Span(column.begin, row.begin, column.end, row.begin + 1), style.line);
      if (column.starts)
        canvas.FillRect(Span(column.begin, row.begin + (row.starts ? 1 : 0), column.begin + 1, row.end),
                        style.line);
    }
  }
}

void AddMapDrawer(Drawers& drawers) {
  drawers.Add<gameplay::MapTool>([](const gameplay::MapTool& tool, const DrawContext& at) {
    DrawMapCells(at.canvas, tool.Map(), at.rect, kMapToolStyle);
  });
}

}  // namespace render

/*
 * Paints a MapTool's grid by walking the canvas pixels inside its rectangle and asking CellAt, for
 * each axis, which cell a pixel belongs to. The same function applied to the previous pixel tells
 * where a cell begins, so fills and grid lines cannot disagree about borders.
 */
#include "render/pathfinding/map_drawer.h"

#include <algorithm>
#include <cmath>

#include "gameplay/pathfinding/map_tool.h"

namespace render {
namespace {

// The cell whose span holds the centre of pixel `pixel`, along one axis; -1 before the first.
int CellAt(int pixel, float start, float cellSize) {
  // Sampling the pixel's centre gives each pixel one cell. With start 10 and cell size 4, pixel 13
  // gives 3.5 / 4, cell 0, and pixel 14 gives 4.5 / 4, cell 1.
  return static_cast<int>(std::floor((static_cast<float>(pixel) + 0.5f - start) / cellSize));
}

}  // namespace

void AddMapDrawer(Drawers& drawers) {
  drawers.Add<gameplay::MapTool>([](const gameplay::MapTool& tool, const DrawContext& at) {
    const gameplay::MapGrid& map = tool.Map();
    if (!map.Initialized() || map.width < 1 || map.heigth < 1) return;
    if (!(at.rect.width > 0 && at.rect.height > 0)) return;
    // The cell size comes from the map's full size, but lookups stay within the obstruction grid's
    // extent.
    const int columns = std::min(map.width, map.fixedObstruction.XExtent());
    const int rows = std::min(map.heigth, map.fixedObstruction.YExtent());
    const float cellWidth = at.rect.width / static_cast<float>(map.width);
    const float cellHeight = at.rect.height / static_cast<float>(map.heigth);
    const bool lined = cellWidth >= 4.0f && cellHeight >= 4.0f;
    // Pixel by pixel rather than cell by cell: a map of 4096 × 4096 cells costs what the picture's
    // pixels cost, not sixteen million rectangles.
    const int x0 = std::max(0, static_cast<int>(std::lround(std::max(at.rect.x, -1.0e6f))));
    const int y0 = std::max(0, static_cast<int>(std::lround(std::max(at.rect.y, -1.0e6f))));
    const int x1 = std::min(at.canvas.Width(),
                            static_cast<int>(std::lround(std::min(at.rect.x + at.rect.width, 1.0e6f))));
    const int y1 = std::min(at.canvas.Height(),
                            static_cast<int>(std::lround(std::min(at.rect.y + at.rect.height, 1.0e6f))));
    for (int y = y0; y < y1; ++y) {
      const int row = CellAt(y, at.rect.y, cellHeight);
      if (row < 0 || row >= rows) continue;
      // Comparing with the pixel above, even one off the canvas, keeps a clipped map from getting
      // a false line at the canvas edge.
      const bool rowStarts = row != CellAt(y - 1, at.rect.y, cellHeight);
      for (int x = x0; x < x1; ++x) {
        const int column = CellAt(x, at.rect.x, cellWidth);
        if (column < 0 || column >= columns) continue;
        at.canvas.Blend(x, y, map.fixedObstruction(column, row) != 0 ? kOpenCell : kBlockedCell);
        if (lined && (rowStarts || column != CellAt(x - 1, at.rect.x, cellWidth)))
          at.canvas.Blend(x, y, kGridLine);
      }
    }
  });
}

}  // namespace render

#include "render/pathfinding/map_drawer.h"

#include <algorithm>

#include "gameplay/pathfinding/map_tool.h"

namespace render {

void AddMapDrawer(Drawers& drawers) {
  drawers.Add<gameplay::MapTool>([](const gameplay::MapTool& tool, const DrawContext& at) {
    const gameplay::MapGrid& map = tool.Map();
    if (!map.Initialized() || map.width < 1 || map.heigth < 1) return;
    const int columns = std::min(map.width, map.fixedObstruction.XExtent());
    const int rows = std::min(map.heigth, map.fixedObstruction.YExtent());
    const float cellWidth = at.rect.width / static_cast<float>(map.width);
    const float cellHeight = at.rect.height / static_cast<float>(map.heigth);
    const bool lined = cellWidth >= 4.0f && cellHeight >= 4.0f;
    for (int x = 0; x < columns; ++x) {
      for (int y = 0; y < rows; ++y) {
        const PixelRect cell{at.rect.x + cellWidth * static_cast<float>(x),
                             at.rect.y + cellHeight * static_cast<float>(y), cellWidth, cellHeight};
        at.canvas.FillRect(cell, map.fixedObstruction(x, y) != 0 ? kOpenCell : kBlockedCell);
        if (lined) {
          at.canvas.FillRect({cell.x, cell.y, cellWidth, 1.0f}, kGridLine);
          at.canvas.FillRect({cell.x, cell.y + 1.0f, 1.0f, cellHeight - 1.0f}, kGridLine);
        }
      }
    }
  });
}

}  // namespace render

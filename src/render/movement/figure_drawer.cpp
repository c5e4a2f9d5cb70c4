#include "render/movement/figure_drawer.h"

#include <algorithm>
#include <cmath>

#include "gameplay/movement/cell_placement.h"
#include "gameplay/movement/lua_fighter.h"
#include "gameplay/pathfinding/map_tool.h"

namespace render {
namespace {

// Where a figure's cells are: the placement its walks use, and the size of a cell on the picture.
struct Cells {
  gameplay::CellPlacement placement;
  glm::vec2 pixels;
};

// A figure on a map (the nearest MapTool above it) uses its map's height and origin, and the map's cells
// as its rectangle shows them; a figure on no map takes the rectangle's foot as the map's, its layer's
// origin as the map's origin, and cells of its own size.
Cells CellsOf(const engine::GameObject& figure, float side, const PixelRect& rect) {
  for (const engine::GameObject* up = figure.Parent(); up; up = up->Parent()) {
    const auto* map = up->GetComponent<gameplay::MapTool>();
    if (!map || !map->Map().Initialized() || map->Map().width < 1 || map->heigth() < 1) continue;
    const engine::GameObject* origin = map->itemInitObj.Get();
    const glm::vec3 at = origin ? origin->GetTransform().LocalPosition() : glm::vec3(0.0f);
    return {
        {map->heigth(), side, {at.x, at.y}},
        {rect.width / static_cast<float>(map->Map().width), rect.height / static_cast<float>(map->heigth())}};
  }
  const auto rows = static_cast<std::int32_t>(std::lround(std::clamp(rect.height / side, -1.0e6f, 1.0e6f)));
  return {{rows, side, {0, 0}}, {side, side}};
}

}  // namespace

void AddFigureDrawer(Drawers& drawers) {
  drawers.Add<gameplay::Entity::LuaFighter>([](const gameplay::Entity::LuaFighter& figure,
                                               const DrawContext& at) {
    const glm::vec3 local = at.object.GetTransform().LocalPosition();
    const float side = figure.size > 0 ? static_cast<float>(figure.size) : kUnsizedFigure;
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return;
    // Whole units, as the walk computes its targets: the half unit it adds stays inside the cell. The
    // cell's top-left corner, by the walks' own rule, is where the disc's corner goes.
    const Cells cells = CellsOf(at.object, side, at.rect);
    const glm::dvec2 cell = cells.placement.CellOf({std::floor(local.x), std::floor(local.y)});
    const float left = at.rect.x + static_cast<float>(cell.x) * cells.pixels.x;
    const float top = at.rect.y + static_cast<float>(cell.y) * cells.pixels.y;
    const float across = std::min(cells.pixels.x, cells.pixels.y);
    if (!(across > 0) || !std::isfinite(across)) return;
    const float radius = across / 2.0f;
    const float rim = std::max(1.0f, across / 8.0f);
    const glm::vec2 centre{left + radius, top + radius};
    const int x0 = std::max(0, static_cast<int>(std::floor(std::clamp(left, -1.0e6f, 1.0e6f))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::clamp(top, -1.0e6f, 1.0e6f))));
    const int x1 =
        std::min(at.canvas.Width(), static_cast<int>(std::ceil(std::clamp(left + across, -1.0e6f, 1.0e6f))));
    const int y1 =
        std::min(at.canvas.Height(), static_cast<int>(std::ceil(std::clamp(top + across, -1.0e6f, 1.0e6f))));
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        // Pixel centres inside the disc; the outer ring of it is the rim.
        const float distance = glm::length(glm::vec2{x + 0.5f, y + 0.5f} - centre);
        if (distance > radius) continue;
        at.canvas.Blend(x, y, distance > radius - rim ? kFigureEdge : kFigureFill);
      }
    }
  });
}

}  // namespace render

#include "render/movement/figure_drawer.h"

#include <algorithm>
#include <cmath>

#include "gameplay/movement/lua_fighter.h"

namespace render {

void AddFigureDrawer(Drawers& drawers) {
  drawers.Add<gameplay::Entity::LuaFighter>([](const gameplay::Entity::LuaFighter& figure,
                                               const DrawContext& at) {
    const glm::vec3 local = at.object.GetTransform().LocalPosition();
    const float side = figure.size > 0 ? static_cast<float>(figure.size) : kUnsizedFigure;
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return;
    // Whole units, as the cell the walk reported: the half unit a walk adds stays inside that cell.
    const float left = at.rect.x + std::floor(local.x);
    const float top = at.rect.y + at.rect.height - std::floor(local.y);
    const float radius = side / 2.0f;
    const float rim = std::max(1.0f, side / 8.0f);
    const glm::vec2 centre{left + radius, top + radius};
    const int x0 = std::max(0, static_cast<int>(std::floor(std::max(left, -1.0e6f))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::max(top, -1.0e6f))));
    const int x1 = std::min(at.canvas.Width(), static_cast<int>(std::ceil(std::min(left + side, 1.0e6f))));
    const int y1 = std::min(at.canvas.Height(), static_cast<int>(std::ceil(std::min(top + side, 1.0e6f))));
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

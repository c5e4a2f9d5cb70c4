/*
 * Lays the scene out once for the canvas's size, then walks the placed objects in layout order and
 * passes each live component to its drawer, along with the object's pixel rectangle.
 */
#include "render/scene_renderer.h"

#include "engine/ui_layout.h"
#include "render/layout.h"

namespace render {

void DrawScene(const std::vector<engine::GameObject*>& roots, const Drawers& drawers, const Font* font,
               Canvas& canvas) {
  const float screenHeight = static_cast<float>(canvas.Height());
  const std::vector<engine::PlacedObject> layout =
      engine::LayOutScene(roots, {static_cast<float>(canvas.Width()), screenHeight});
  for (const engine::PlacedObject& at : layout) {
    const PixelRect rect = ToPixels(at.screen, screenHeight);
    for (const auto& component : at.object->Components()) {
      if (!component->IsActiveAndEnabled() || component->IsDestroying()) continue;
      // A component type without a drawer yields null and is skipped, so purely logical components
      // cost only this lookup.
      if (const Drawers::Draw* draw = drawers.For(*component))
        (*draw)(*component, DrawContext{canvas, font, rect, at.ownRect, *at.object});
    }
  }
}

}  // namespace render

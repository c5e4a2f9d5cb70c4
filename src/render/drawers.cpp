/*
 * Matches a scene component to the callback that paints it on the canvas. Standard() fills the
 * list with the engine's own elements, and For() searches it from the newest entry back.
 */
#include "render/drawers.h"

#include "engine/image.h"
#include "engine/mesh_renderer.h"
#include "engine/text.h"

namespace render {

const Drawers::Draw* Drawers::For(const engine::Component& component) const {
  // The result points into entries_, so a later Add() may leave it dangling.
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
    if (entry->matches(component)) return &entry->draw;
  return nullptr;
}

Drawers Drawers::Standard() {
  Drawers drawers;
  drawers.Add<engine::Image>([](const engine::Image& image, const DrawContext& at) {
    // The filled share is the left part of the rectangle and of the sprite: a progress bar grows to the
    // right.
    const float fill = image.FillAmount();
    // Target and source shrink together, so the sprite is cut, not squeezed: at fill 0.25, 200
    // pixels and 64 texels become 50 and 16.
    PixelRect target = at.rect;
    target.width *= fill;
    const engine::Sprite* sprite = image.sprite.get();
    if (sprite && sprite->GetTexture()) {
      engine::SpriteRect source = sprite->Rect();
      source.width *= fill;
      at.canvas.DrawTexture(target, *sprite->GetTexture(), source, image.color);
    } else {
      at.canvas.FillRect(target, image.color);
    }
  });
  drawers.Add<engine::Text>([](const engine::Text& text, const DrawContext& at) {
    if (at.font) at.font->DrawText(at.canvas, at.rect, text.text, text.fontSize, text.color);
  });
  drawers.Add<engine::MeshRenderer>([](const engine::MeshRenderer& mesh, const DrawContext& at) {
    // Without its own rectangle, the mesh would paint over the whole area around it.
    if (at.ownRect && !mesh.materials.empty()) at.canvas.FillRect(at.rect, mesh.materials.front().color);
  });
  return drawers;
}

}  // namespace render

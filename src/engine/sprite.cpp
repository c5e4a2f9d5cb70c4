/*
 * Makes sprites from a texture and a rectangle. Create tests the texture, rectangle and scale
 * before it calls the constructor, which reads the texture's name at once; FromTexture sends a
 * full-size rectangle through the same tests.
 */
#include "engine/sprite.h"

#include "engine/log.h"

namespace engine {

Sprite::Sprite(std::shared_ptr<Texture> texture, SpriteRect rect, glm::vec2 pivot, float pixelsPerUnit)
    : Asset(texture->Name()),
      texture_(std::move(texture)),
      rect_(rect),
      pivot_(pivot),
      pixelsPerUnit_(pixelsPerUnit) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, SpriteRect rect, glm::vec2 pivot,
                                       float pixelsPerUnit) {
  if (!texture) {
    log::Error("sprite: no texture");
    return nullptr;
  }
  // The condition is negated as a whole so that NaN, for which these comparisons are false, is
  // refused too. A zero width or height passes.
  if (!(rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 &&
        rect.x + rect.width <= texture->Width() && rect.y + rect.height <= texture->Height())) {
    log::Error("sprite {}: rectangle ({}, {}, {}, {}) outside the {}x{} texture", texture->Name(), rect.x,
               rect.y, rect.width, rect.height, texture->Width(), texture->Height());
    return nullptr;
  }
  if (!(pixelsPerUnit > 0)) {
    log::Error("sprite {}: pixels per unit must be positive", texture->Name());
    return nullptr;
  }
  return std::shared_ptr<Sprite>(new Sprite(std::move(texture), rect, pivot, pixelsPerUnit));
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture) {
  // The size below needs a texture, so null goes straight to Create, which logs it.
  if (!texture) return Create(nullptr, {});
  SpriteRect whole{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
  return Create(std::move(texture), whole);
}

}  // namespace engine

#pragma once
// A sprite: a rectangle of a texture with a pivot, as an image element shows it.

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/asset.h"
#include "engine/texture.h"

namespace engine {

struct SpriteRect {
  float x = 0, y = 0, width = 0, height = 0;  // in texture pixels
  bool operator==(const SpriteRect&) const = default;
};

class Sprite final : public Asset {
 public:
  static constexpr float kDefaultPixelsPerUnit = 100.0f;

  // A sprite of `rect` in `texture`, named after the texture. nullptr with an error log when there is no
  // texture or the rectangle leaves it.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, SpriteRect rect,
                                        glm::vec2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = kDefaultPixelsPerUnit);
  // The whole texture, pivot in the middle, default pixels per unit.
  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture);

  std::string_view TypeName() const override { return "Sprite"; }

  const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
  SpriteRect Rect() const { return rect_; }
  glm::vec2 Pivot() const { return pivot_; }  // 0..1 of the rectangle
  float PixelsPerUnit() const { return pixelsPerUnit_; }

 private:
  Sprite(std::shared_ptr<Texture> texture, SpriteRect rect, glm::vec2 pivot, float pixelsPerUnit);
  std::shared_ptr<Texture> texture_;
  SpriteRect rect_;
  glm::vec2 pivot_;
  float pixelsPerUnit_;
};

}  // namespace engine

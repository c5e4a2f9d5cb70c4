#pragma once
// A UI image: a sprite tinted by a colour, optionally filled only in part.

#include <glm/glm.hpp>
#include <memory>

#include "engine/component.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace engine {

class Image final : public Component {
  ENGINE_COMPONENT(Image)
 public:
  std::shared_ptr<Sprite> sprite;  // none: a plain coloured rectangle
  glm::vec4 color{1.0f};           // RGBA, 0..1
  float fillAmount = 1.0f;         // 0..1; read clamped

  float FillAmount() const;
  void SetFillAmount(float amount);  // clamped to 0..1
  // Shows the whole of `texture`: a sprite of its full rectangle, pivot in the middle, default pixels per
  // unit. False (and the image unchanged) without a texture.
  bool SetTexture(std::shared_ptr<Texture> texture);
};

}  // namespace engine

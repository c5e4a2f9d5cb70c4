/*
 * Clamps the fill on reading as well as on writing, since `fillAmount` is public: a stored 1.5
 * still reads as 1.
 */
#include "engine/image.h"

#include <algorithm>

namespace engine {

float Image::FillAmount() const {
  return std::clamp(fillAmount, 0.0f, 1.0f);
}

void Image::SetFillAmount(float amount) {
  fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

bool Image::SetTexture(std::shared_ptr<Texture> texture) {
  auto made = Sprite::FromTexture(std::move(texture));
  if (!made) return false;
  sprite = std::move(made);
  return true;
}

}  // namespace engine

#include <memory>
#include <optional>
#include <string>

#include "engine/assets.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindRectTransform() {
  // anchoredPosition, sizeDelta, anchorMin, anchorMax and pivot (each a Vector2) come from the registry.
  Class<engine::RectTransform>("RectTransform");
}

void BindImage() {
  // color (a Color) comes from the registry; fillAmount is read and written clamped to 0..1.
  Class<engine::Image>("Image")
      .Property("fillAmount", &engine::Image::FillAmount, &engine::Image::SetFillAmount)
      .Property("spriteName",
                [](const engine::Image& self) -> std::optional<std::string> {
                  if (!self.sprite) return std::nullopt;
                  return self.sprite->Name();
                })
      // A loaded sprite of that name, else the whole of a loaded texture of that name; false (the image
      // unchanged) when neither is loaded.
      .Method("SetSprite", [](engine::Image& self, std::string_view name) {
        if (auto sprite = engine::Assets::Find<engine::Sprite>(name)) {
          self.sprite = std::move(sprite);
          return true;
        }
        auto texture = engine::Assets::Find<engine::Texture>(name);
        return texture && self.SetTexture(std::move(texture));
      });
}

}  // namespace script

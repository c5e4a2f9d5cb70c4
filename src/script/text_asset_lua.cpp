/*
 * Exposes text assets to scripts through a factory and three properties that are given getters
 * only.
 */
#include "engine/text_asset.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindTextAsset() {
  using engine::TextAsset;
  Class<TextAsset>("TextAsset")
      .Factory([](std::string name, std::string text) {
        // Both strings arrive by value, so they can be moved on without another copy.
        return TextAsset::Create(std::move(name), std::move(text));
      })
      .Property("name", &TextAsset::Name)
      .Property("text", [](const TextAsset& self) { return std::string(self.Text()); })
      .Property("bytes", &TextAsset::Bytes);
}

}  // namespace script

#pragma once
// The process-wide asset table: the assets that loaders (archives, built-in resources) registered.
//
// The table holds each asset by a shared_ptr, so what it holds stays loaded while nothing else uses it.
// UnloadUnusedAssets drops every asset that only the table still holds, repeating until nothing more
// goes (a sprite dropped this way can leave its texture unused). Unload drops one asset at once; whoever
// still holds it keeps a valid object. Thread-safe.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/asset.h"

namespace engine {

class Assets {
 public:
  // Registers `asset` (once; adding it again changes nothing). nullptr is ignored.
  static void Add(std::shared_ptr<Asset> asset);
  // The first registered asset with this name (of type T), or nullptr.
  static std::shared_ptr<Asset> Find(std::string_view name);
  template <class T>
  static std::shared_ptr<T> Find(std::string_view name) {
    for (auto& asset : Named(name))
      if (auto typed = std::dynamic_pointer_cast<T>(asset)) return typed;
    return nullptr;
  }
  static bool Contains(const Asset& asset);
  // Drops `asset` from the table; false when it was not there.
  static bool Unload(const Asset& asset);
  // Drops every asset nothing outside the table holds; returns how many went.
  static std::size_t UnloadUnusedAssets();
  static std::size_t Count();
  // Drops every asset (for tests and shutdown).
  static void Clear();

 private:
  static std::vector<std::shared_ptr<Asset>> Named(std::string_view name);
};

}  // namespace engine

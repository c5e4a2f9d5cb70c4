#pragma once
// A name registry of scene objects, as GameManager, AssetManager and LuaManager each offer scripts.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/game_object.h"
#include "engine/object.h"

namespace framework {

class ObjectNames {
 public:
  // The object registered under name, or nullptr (also once that object has been destroyed).
  engine::GameObject* Get(std::string_view name) const;
  // Adds the pair only when name is free; a second registration under a taken name is ignored. A name
  // whose object has been destroyed counts as free.
  void Register(std::string name, engine::GameObject* obj);
  // Removes name when present.
  void Remove(std::string_view name);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, engine::Ref<engine::GameObject>, Hash, std::equal_to<>> members_;
};

}  // namespace framework

/*
 * Keeps names for scene objects through engine references, so a destroyed object reads as nullptr
 * and its name can be taken again.
 */
#include "framework/object_names.h"

namespace framework {

engine::GameObject* ObjectNames::Get(std::string_view name) const {
  auto it = members_.find(name);
  return it == members_.end() ? nullptr : it->second.Get();
}

void ObjectNames::Register(std::string name, engine::GameObject* obj) {
  if (!obj) return;
  auto it = members_.find(name);
  if (it == members_.end()) {
    members_.emplace(std::move(name), obj);
  } else if (!it->second.Alive()) {
    // The entry of a destroyed object stays in the map, so its reference is replaced in place.
    it->second = obj;
  }
}

void ObjectNames::Remove(std::string_view name) {
  auto it = members_.find(name);
  if (it != members_.end()) members_.erase(it);
}

}  // namespace framework

#include "engine/registry.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry* registry = new ComponentRegistry();  // static registrations may outlive main
  return *registry;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = types_.find(std::string(name));
  return it == types_.end() ? nullptr : &it->second;
}

bool ComponentRegistry::IsA(std::string_view type, std::string_view name) const {
  if (type == name) return true;
  const ComponentType* found = Find(type);
  if (!found) return false;
  for (const auto& base : found->bases)
    if (base == name) return true;
  return false;
}

}  // namespace engine

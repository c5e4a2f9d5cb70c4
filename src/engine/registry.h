#pragma once
// The component registry: type names to factories and field readers. Scene files, templates, copies of
// objects and the Lua binding all go through it, so a component type is described once.
//
//   engine::ComponentRegistry::Instance().Register<LuaBehaviour>()
//       .Base<framework::MonoBase>()              // GetComponent("MonoBase") finds it too
//       .Field("luaScript", &LuaBehaviour::luaScript)
//       .Field("injections", &LuaBehaviour::injections);
//
// Field types: bool, integers, float, double, std::string, glm::vec2/vec3/vec4, Ref<GameObject>, Ref<T> of
// a component type, TextAssetRef (a text asset by name), std::vector of any of these, and structs
// registered with RegisterStruct<S>() (for example an injection: a name plus an object).

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/component.h"

namespace engine {

class SceneReader;  // resolves object paths and asset names while a tree is built (scene.h)
class SceneWriter;  // turns references into paths when a tree is written or copied (scene.h)

struct ComponentType {
  std::string name;
  std::vector<std::string> bases;  // registry names of the base classes, nearest first
  std::function<std::unique_ptr<Component>()> create;
  std::function<void(Component&, const nlohmann::json& fields, SceneReader& reader)> read;
  std::function<void(const Component&, nlohmann::json& fields, SceneWriter& writer)> write;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  template <class T>
  class Builder;  // defined in registry_builder.h
  template <class T>
  Builder<T> Register();

  const ComponentType* Find(std::string_view name) const;
  // True when a component of registry type `type` is, or derives from, registry type `name`.
  bool IsA(std::string_view type, std::string_view name) const;

 private:
  std::unordered_map<std::string, ComponentType> types_;
};

}  // namespace engine

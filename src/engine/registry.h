#pragma once
// The component registry: type names to factories and field readers. Scene files, templates, copies of
// objects and the Lua binding all go through it, so a component type is described once: the script layer
// takes each exposed class's fields and nearest base from here (script/class.h), and its binding file
// adds only methods and script-only properties.
//
//   #include "engine/registry_builder.h"
//   engine::ComponentRegistry::Instance().Register<LuaBehaviour>()
//       .Base<framework::MonoBase>()              // GetComponent("MonoBase") finds it too
//       .Field("luaScript", &LuaBehaviour::luaScript)
//       .Field("injections", &LuaBehaviour::injections);
//   engine::ComponentRegistry::Instance().RegisterStruct<Injection>()
//       .Field("name", &Injection::name)
//       .Field("value", &Injection::value);
//
// Field types: bool, integers and enumerations, float, double, std::string, glm::vec2/vec3/vec4,
// Ref<GameObject>, Ref<T> of a component type (the first T on the referenced object), TextAssetRef (a text
// asset by name), std::vector of any of these, and structs registered with RegisterStruct<S>() (for
// example an injection: a name plus an object). A base registered with Base<B>() lends its fields too.
// Each field also keeps its C++ type and its address in an object, which is how scripts reach it without
// the engine knowing Lua.
//
// Register from a function the program calls at start-up (not from a static initialiser: the linker
// drops object files of a static library that nothing references). Main thread.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/component.h"

namespace engine {

class SceneReader;  // resolves object paths and asset names while a tree is built (scene.h)
class SceneWriter;  // turns references into paths when a tree is written or copied (scene.h)
class TextAsset;
using TextAssetRef = std::shared_ptr<const TextAsset>;

// One serialised field. `read` throws (nlohmann::json::exception or std::runtime_error) on a value of the
// wrong shape; the registry turns that into a warning and keeps the field's current value. `address`
// is the member itself, of C++ type `type`, or nullptr for a component of another class (a name
// registered again keeps the fields of its earlier class, which the new one may not derive from).
struct FieldInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<void*(Component&)> address;
  std::function<void(Component&, const nlohmann::json& value, SceneReader& reader)> read;
  std::function<nlohmann::json(const Component&, SceneWriter& writer)> write;
};

struct BaseType {
  std::string name;  // the base's registry name
  std::type_index type;
};

struct ComponentType {
  std::string name;
  std::vector<BaseType> bases;                         // the base classes, nearest first
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
  std::uint8_t ticks = Component::kAllTicks;           // the tick phases the type overrides
  std::vector<FieldInfo> fields;                       // this type's own fields; bases add theirs
  // Every field of the type and its bases: read from / written to one "fields" object.
  std::function<void(Component&, const nlohmann::json& fields, SceneReader& reader)> read;
  std::function<void(const Component&, nlohmann::json& fields, SceneWriter& writer)> write;
};

namespace field {

// One field of a struct type registered with RegisterStruct<S>(), as FieldInfo is for a component.
template <class S>
struct StructField {
  std::string name;
  std::type_index type = typeid(void);
  std::function<void*(S&)> address;
  std::function<void(S&, const nlohmann::json&, SceneReader&)> read;
  std::function<nlohmann::json(const S&, SceneWriter&)> write;
};

// The fields of a struct type registered with RegisterStruct<S>(); empty when it never was.
template <class S>
std::vector<StructField<S>>& StructFields() {
  static std::vector<StructField<S>> fields;
  return fields;
}

}  // namespace field

class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  template <class T>
  class Builder;  // defined in registry_builder.h
  // Registering a name again makes T its factory (a module's real component replaces a placeholder of
  // the same name); bases and fields declared before are kept.
  template <class T>
  Builder<T> Register();
  template <class S>
  class StructBuilder;  // defined in registry_builder.h
  template <class S>
  StructBuilder<S> RegisterStruct();

  const ComponentType* Find(std::string_view name) const;
  // True when a component of registry type `type` is, or derives from, registry type `name`.
  bool IsA(std::string_view type, std::string_view name) const;
  // The field named `name` of `type` or of one of its bases, or nullptr.
  const FieldInfo* FindField(std::string_view type, std::string_view name) const;
  // Every field of `type`, its own first, then those of its bases (a name appears once).
  std::vector<const FieldInfo*> AllFields(std::string_view type) const;

  // Reads `fields` (a JSON object) into `component` through its type's fields. Unknown names and values
  // of the wrong shape give a warning naming `where`, the type and the field; the rest is still read.
  void ReadFields(Component& component, const nlohmann::json& fields, SceneReader& reader,
                  std::string_view where) const;
  // The same, naming the object's path, which is only formed for a warning (a path is as long as the
  // object is deep, and a tree reads every component's fields).
  void ReadFields(Component& component, const nlohmann::json& fields, SceneReader& reader,
                  const GameObject& where) const;
  nlohmann::json WriteFields(const Component& component, SceneWriter& writer) const;

 private:
  ComponentType& Entry(std::string_view name);
  std::unordered_map<std::string, ComponentType> types_;  // node-based: entries never move
};

}  // namespace engine

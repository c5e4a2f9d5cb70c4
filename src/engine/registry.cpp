/*
 * Holds the table of component types and moves field values between components and JSON through
 * it. Registration fills the entries that Entry makes; after that a type name leads through Find
 * to its entry and on, by name, to its declared bases, so a base without an entry adds nothing and
 * raises no error. Reading and writing both ask the component for its TypeName, collect its fields
 * with AllFields and call each field's stored functions.
 */
#include "engine/registry.h"

#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/log.h"

namespace engine {

namespace {

// Base chains are short; the bound only stops a loop a registration mistake might make.
constexpr int kMaxBaseDepth = 16;

}  // namespace

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry* registry = new ComponentRegistry();  // outlives every static that may use it
  return *registry;
}

// Finds or makes the entry. A new one gets read and write functions that capture nothing: they go
// by the component's own TypeName at the time of the call, so the same pair serves every type.
ComponentType& ComponentRegistry::Entry(std::string_view name) {
  ComponentType& type = types_[std::string(name)];
  if (type.name.empty()) {
    type.name = std::string(name);
    type.read = [](Component& c, const nlohmann::json& fields, SceneReader& reader) {
      Instance().ReadFields(c, fields, reader, "");
    };
    type.write = [](const Component& c, nlohmann::json& fields, SceneWriter& writer) {
      fields = Instance().WriteFields(c, writer);
    };
  }
  return type;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = types_.find(std::string(name));
  return it == types_.end() ? nullptr : &it->second;
}

// With A based on B and B on C, the array grows from A to A, B, C while i follows count. It holds
// kMaxBaseDepth names in all, the starting one included, so a loop of bases ends once it is full.
// A name matches itself even without an entry.
bool ComponentRegistry::IsA(std::string_view type, std::string_view name) const {
  std::string_view current[kMaxBaseDepth];
  int count = 0;
  current[count++] = type;
  // Breadth over the declared bases and theirs, so registration order does not matter.
  for (int i = 0; i < count; ++i) {
    if (current[i] == name) return true;
    const ComponentType* found = Find(current[i]);
    if (!found) continue;
    for (const auto& base : found->bases)
      if (count < kMaxBaseDepth) current[count++] = base.name;
  }
  return false;
}

// A type's own field hides a base's field of the same name because the type is visited first. The
// pointers lead into the entries' field vectors, so they must not be kept across further
// registration.
std::vector<const FieldInfo*> ComponentRegistry::AllFields(std::string_view type) const {
  std::vector<const FieldInfo*> fields;
  std::vector<std::string_view> pending{type};
  for (std::size_t i = 0; i < pending.size() && i < static_cast<std::size_t>(kMaxBaseDepth); ++i) {
    const ComponentType* found = Find(pending[i]);
    if (!found) continue;
    for (const auto& f : found->fields) {
      bool known = false;
      for (const FieldInfo* have : fields)
        known = known || have->name == f.name;
      if (!known) fields.push_back(&f);
    }
    for (const auto& base : found->bases)
      pending.push_back(base.name);
  }
  return fields;
}

const FieldInfo* ComponentRegistry::FindField(std::string_view type, std::string_view name) const {
  for (const FieldInfo* f : AllFields(type))
    if (f->name == name) return f;
  return nullptr;
}

namespace {

// `where` names the place for warnings; it is asked only when one is logged.
template <class Where>
void ReadFieldsAt(const ComponentRegistry& registry, Component& component, const nlohmann::json& fields,
                  SceneReader& reader, Where&& where) {
  // Null counts as having no fields and passes without a warning.
  if (fields.is_null()) return;
  std::string_view type = component.TypeName();
  if (!fields.is_object()) {
    log::Warning("Fields of {} on '{}' are not an object", type, where());
    return;
  }
  auto known = registry.AllFields(type);
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const FieldInfo* info = nullptr;
    for (const FieldInfo* f : known)
      if (f->name == it.key()) info = f;
    if (!info) {
      log::Warning("Unknown field {}.{} on '{}'", type, it.key(), where());
      continue;
    }
    try {
      info->read(component, it.value(), reader);
    } catch (const std::exception& error) {
      log::Warning("Field {}.{} on '{}' not read: {}", type, it.key(), where(), error.what());
    }
  }
}

}  // namespace

void ComponentRegistry::ReadFields(Component& component, const nlohmann::json& fields, SceneReader& reader,
                                   std::string_view where) const {
  ReadFieldsAt(*this, component, fields, reader, [where] { return where; });
}

void ComponentRegistry::ReadFields(Component& component, const nlohmann::json& fields, SceneReader& reader,
                                   const GameObject& where) const {
  ReadFieldsAt(*this, component, fields, reader, [&where] { return where.Path(); });
}

// Hidden base fields are already dropped by AllFields, so no key is written twice; a type without
// an entry gives an empty object.
nlohmann::json ComponentRegistry::WriteFields(const Component& component, SceneWriter& writer) const {
  nlohmann::json fields = nlohmann::json::object();
  for (const FieldInfo* f : AllFields(component.TypeName()))
    fields[f->name] = f->write(component, writer);
  return fields;
}

}  // namespace engine

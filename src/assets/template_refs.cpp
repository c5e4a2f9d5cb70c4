/*
 * Walks a template or scene tree depth first, reads the component fields the registry knows into
 * throwaway components, and keeps the strings their readers ask to resolve as text assets.
 * CollectTemplateReferences picks the starting objects, WalkObject recurses through their
 * children, and one NameRecorder shared by the whole walk gathers the names. An unregistered
 * component type ends the walk, and the names found so far are dropped.
 */
#include "assets/template_refs.h"

#include <nlohmann/json.hpp>
#include <set>

#include "engine/registry.h"
#include "engine/scene_io.h"

namespace assets {

namespace {

using nlohmann::json;

constexpr int kMaxDepth = 64;  // as deep as the scene reader builds

class NameRecorder : public engine::SceneReader {
 public:
  std::vector<std::string> names;
  std::set<std::string> seen;

  engine::GameObject* ResolveObject(const json&) override { return nullptr; }
  engine::TextAssetRef ResolveText(const json& value) override {
    if (value.is_string()) {
      const auto& name = value.get_ref<const std::string&>();
      // The set filters repeats while the vector keeps the order: fields naming a, b, a leave
      // names as a, b.
      if (seen.insert(name).second) names.push_back(name);
    }
    return nullptr;
  }
};

bool WalkObject(const json& object, int depth, NameRecorder& recorder, std::string& error) {
  // Roots start at depth 0, so levels 0 to 64 are walked; an object at 65 is skipped with its
  // whole subtree, without an error.
  if (!object.is_object() || depth > kMaxDepth) return true;  // the scene reader skips these too
  auto& registry = engine::ComponentRegistry::Instance();
  if (auto components = object.find("components"); components != object.end() && components->is_array()) {
    for (const auto& entry : *components) {
      if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) continue;
      const auto& typeName = entry["type"].get_ref<const std::string&>();
      const engine::ComponentType* type = registry.Find(typeName);
      if (!type) {
        error = "unknown component type " + typeName;
        return false;
      }
      auto fields = entry.find("fields");
      // Comes after the type lookup, so an unknown type fails the walk even when its entry has no
      // fields.
      if (fields == entry.end() || !fields->is_object() || !type->create) continue;
      std::unique_ptr<engine::Component> probe = type->create();
      for (const auto& [name, value] : fields->items()) {
        const engine::FieldInfo* field = registry.FindField(typeName, name);
        if (!field) continue;
        try {
          field->read(*probe, value, recorder);
        } catch (const std::exception&) {
          // A value of the wrong shape holds no reference the loader would follow either.
        }
      }
    }
  }
  if (auto children = object.find("children"); children != object.end() && children->is_array())
    for (const auto& child : *children)
      if (!WalkObject(child, depth + 1, recorder, error)) return false;
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> CollectTemplateReferences(const json& tree, std::string& error) {
  NameRecorder recorder;
  // With an "objects" array each element is a root; otherwise the document itself is the single
  // root object.
  if (auto objects = tree.find("objects"); objects != tree.end() && objects->is_array()) {
    for (const auto& object : *objects)
      if (!WalkObject(object, 0, recorder, error)) return std::nullopt;
  } else if (!WalkObject(tree, 0, recorder, error)) {
    return std::nullopt;
  }
  return std::move(recorder.names);
}

}  // namespace assets

/*
 * Writes live object trees as the JSON that the scene builder reads back. WriteTree walks the
 * objects and WriteObject writes each one, asking a SceneWriter how references should look:
 * FileWriter gives paths and names, CopyWriter gives indexes and handles. CopyWriter numbers the
 * tree in its constructor, before anything is written, so a reference can point at an object that
 * comes later.
 */
#include "engine/scene_writer.h"

#include <string>

#include "engine/log.h"
#include "engine/registry_builder.h"
#include "engine/scene.h"
#include "engine/text_asset.h"

namespace engine {

using nlohmann::json;

namespace detail {
namespace {

bool InTree(const GameObject* object, const GameObject& root) {
  for (const GameObject* o = object; o; o = o->Parent())
    if (o == &root) return true;
  return false;
}

// Used both for numbering and for writing. If the two disagreed on which objects to leave out,
// later indexes would point at the wrong copies.
bool Copied(const GameObject& object) {
  return !object.IsDestroying();
}

// One object without its children: name, flag, transform and components.
json WriteObject(const GameObject& object, SceneWriter& writer) {
  json node = json::object();
  node["name"] = object.Name();
  // Written only when it differs from the default, as "enabled" is below; the builder leaves the
  // flag alone when the key is absent.
  if (!object.ActiveSelf()) node["active"] = false;
  const Transform& t = object.GetTransform();
  glm::vec3 p = t.LocalPosition(), s = t.LocalScale();
  glm::quat r = t.LocalRotation();
  node["position"] = {p.x, p.y, p.z};
  node["rotation"] = {r.x, r.y, r.z, r.w};
  node["scale"] = {s.x, s.y, s.z};
  const ComponentRegistry& registry = ComponentRegistry::Instance();
  json components = json::array();
  for (const auto& c : object.Components()) {
    if (c->IsDestroying()) continue;
    const ComponentType* type = registry.Find(c->TypeName());
    // A type without a create function could not be built again from the JSON, so it is treated
    // like an unknown one.
    if (!type || !type->create) {
      log::Error("Component {} of '{}' is not registered; it is left out of the copy", c->TypeName(),
                 object.Path());
      continue;
    }
    json entry{{"type", c->TypeName()}};
    if (!c->Enabled()) entry["enabled"] = false;
    entry["fields"] = registry.WriteFields(*c, writer);
    components.push_back(std::move(entry));
  }
  node["components"] = std::move(components);
  return node;
}

}  // namespace

// Inside the tree the path is put together from the object upwards: for Hand under Arm under the
// root Robot it grows from "/Hand" to "/Arm/Hand" and becomes "Robot/Arm/Hand". The root itself is
// just "Robot".
json FileWriter::ObjectRef(const GameObject* object) {
  if (!object) return nullptr;
  if (!InTree(object, root_)) return object->Path();
  std::string path;
  for (const GameObject* o = object; o != &root_; o = o->Parent())
    path = "/" + o->Name() + path;
  return root_.Name() + path;
}

json FileWriter::TextName(const TextAssetRef& asset) {
  return asset ? json(asset->Name()) : json(nullptr);
}

CopyWriter::CopyWriter(const GameObject& root) {
  WalkHierarchy(root, [&](const GameObject& object) {
    if (&object != &root && !Copied(object)) return WalkStep::SkipChildren;
    // The size is taken before the insertion, so the root gets 0 and the next object 1.
    index_.emplace(&object, index_.size());
    return WalkStep::Descend;
  });
}

// An object outside the tree, or left out of it, is written as a handle, so the copy refers to
// that same live object.
json CopyWriter::ObjectRef(const GameObject* object) {
  if (!object) return nullptr;
  if (auto it = index_.find(object); it != index_.end()) return json{{"copy", it->second}};
  Handle h = object->GetHandle();
  return json{{"handle", {h.slot, h.generation}}};
}

// An asset used twice is listed twice; both indexes lead to the same asset.
json CopyWriter::TextName(const TextAssetRef& asset) {
  if (!asset) return nullptr;
  assets_.push_back(asset);
  return json{{"copyAsset", assets_.size() - 1}};
}

// The tree under `root`, objects written in hierarchy order, with an explicit stack (a live tree may be
// a chain of any depth). Each children list is sized once before its entries are written, so the node
// pointers on the stack stay valid.
json WriteTree(const GameObject& root, SceneWriter& writer) {
  struct Pending {
    const GameObject* object;
    json* node;
  };
  json tree;
  std::vector<Pending> pending{{&root, &tree}};
  std::vector<const GameObject*> copied;
  while (!pending.empty()) {
    Pending next = pending.back();
    pending.pop_back();
    *next.node = WriteObject(*next.object, writer);
    copied.clear();
    for (std::size_t i = 0; i < next.object->ChildCount(); ++i)
      if (Copied(*next.object->Child(i))) copied.push_back(next.object->Child(i));
    json& children = (*next.node)["children"] = json::array();
    children.get_ref<json::array_t&>().resize(copied.size());
    // Pushed in reverse so the first child is written next, with its whole subtree before its
    // siblings.
    for (std::size_t i = copied.size(); i-- > 0;)
      pending.push_back({copied[i], &children[i]});
  }
  return tree;
}

}  // namespace detail

json SerializeTemplate(const GameObject& root) {
  detail::FileWriter writer(root);
  return json{{"objects", json::array({detail::WriteTree(root, writer)})}};
}

}  // namespace engine

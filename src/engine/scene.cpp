/*
 * Turns JSON object trees into live objects in three passes whose order matters: BuildTree creates
 * objects and components, ReadPending fills the component fields, and Wake releases the suspended
 * top objects. A Built value carries the results from pass to pass and points into the JSON, so
 * the document must stay unchanged until the fields are read. FileReader resolves the paths and
 * names of documents, while CopyReader resolves the indexes and handles of live copies. Scene
 * loading, templates and Instantiate share these passes and differ in their source of JSON and
 * their reader.
 */
#include "engine/scene.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <unordered_map>

#include "engine/assets.h"
#include "engine/file_io.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/registry_builder.h"
#include "engine/scene_io.h"
#include "engine/scene_writer.h"
#include "engine/text_asset.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Files are read whole; anything larger than this is not a scene or a text asset of this game.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
// Hand-written trees are shallow; the bound keeps a hostile file from exhausting the stack.
constexpr int kMaxFileDepth = 64;
// Has to be tested for by itself: compared as an ordinary bound, -1 would reject even the top
// object at depth 0.
constexpr int kUnlimitedDepth = -1;

// What a build made, in file order: the top objects under their declared names, every object in
// hierarchy order, and the components whose fields are read once the whole tree exists.
struct Built {
  // A component whose fields wait to be read. `fields` points into the source JSON and owns
  // nothing; `object` is the component's owner, handed to the registry along with it.
  struct Pending {
    Component* component;
    const json* fields;
    GameObject* object;
  };
  std::vector<std::pair<std::string, GameObject*>> tops;
  // The position in this list is the number a copy's references use, so it has to match the
  // numbering CopyWriter gives the originals.
  std::vector<GameObject*> objects;
  std::vector<Pending> pending;
};

// Stands in where field::Read wants a reader but the value is a plain vector. Should a reference
// be asked for after all, the exception ends as a warning in ReadTransformValue.
class NoReferences : public SceneReader {
 public:
  GameObject* ResolveObject(const json&) override { throw std::runtime_error("no references here"); }
  TextAssetRef ResolveText(const json&) override { throw std::runtime_error("no references here"); }
};

// Reads one transform value if its key is present; an absent key leaves `out` as the caller set
// it. A value of the wrong shape is logged and loading goes on, so one bad entry does not cost the
// whole scene.
template <class V>
void ReadTransformValue(const json& node, const char* key, V& out, const GameObject& object) {
  auto it = node.find(key);
  if (it == node.end()) return;
  NoReferences none;
  try {
    field::Read(out, *it, none);
  } catch (const std::exception& error) {
    log::Warning("Transform {} of '{}' not read: {}", key, object.Path(), error.what());
  }
}

void ReadTransform(const json& node, GameObject& object) {
  Transform& t = object.GetTransform();
  // Starting from the object's present values means a node without "position" or "scale" keeps
  // them when they are set back below.
  glm::vec3 position = t.LocalPosition(), scale = t.LocalScale();
  ReadTransformValue(node, "position", position, object);
  ReadTransformValue(node, "scale", scale, object);
  t.SetLocalPosition(position);
  t.SetLocalScale(scale);
  auto it = node.find("rotation");
  if (it == node.end()) return;
  // Three numbers are Euler angles in degrees, so [0, 90, 0] is a quarter turn about y. Any other
  // shape is read as a quaternion, which is the form WriteObject produces.
  if (it->is_array() && it->size() == 3) {
    glm::vec3 degrees(0.0f);
    ReadTransformValue(node, "rotation", degrees, object);
    t.SetLocalRotation(glm::quat(glm::radians(degrees)));
  } else {
    // The JSON order is x, y, z, w, while the glm::quat constructor is called with w first. The
    // starting value is the identity, no rotation.
    glm::vec4 q(0.0f, 0.0f, 0.0f, 1.0f);
    ReadTransformValue(node, "rotation", q, object);
    t.SetLocalRotation(glm::quat(q.w, q.x, q.y, q.z));
  }
}

// One object of a file or copy, without its children: created under `parent`, with its flag, transform and
// components; the components' fields are left for ReadPending.
GameObject* BuildObject(const json& node, GameObject* parent, Built& built, int depth) {
  std::string name = "GameObject";
  // A name that is absent or not a string leaves the default, and that default is also what
  // references to a top object must then use.
  if (auto it = node.find("name"); it != node.end() && it->is_string()) name = it->get<std::string>();
  GameObject* object = GameObject::Create(name, parent);
  if (depth == 0) {
    object->Suspend();  // nothing under it wakes before the whole tree is built and read
    built.tops.emplace_back(name, object);
  }
  built.objects.push_back(object);
  if (auto it = node.find("active"); it != node.end()) {
    if (it->is_boolean()) {
      object->SetActive(it->get<bool>());
    } else {
      log::Warning("Flag active of '{}' is not true or false", object->Path());
    }
  }
  ReadTransform(node, *object);

  if (auto list = node.find("components"); list != node.end()) {
    if (!list->is_array()) {
      log::Warning("Components of '{}' are not a list", object->Path());
    } else {
      for (const json& entry : *list) {
        // A non-object entry gets the end iterator, and the test below checks for it before `type`
        // is dereferenced.
        auto type = entry.is_object() ? entry.find("type") : entry.end();
        if (!entry.is_object() || type == entry.end() || !type->is_string()) {
          log::Warning("Skipped a component of '{}' without a type", object->Path());
          continue;
        }
        Component* component = object->AddComponent(type->get_ref<const std::string&>());
        if (!component) continue;  // AddComponent logged the unknown type
        if (auto enabled = entry.find("enabled"); enabled != entry.end() && enabled->is_boolean())
          component->SetEnabled(enabled->get<bool>());
        // Only noted here: a field may refer to an object that is created later in the document.
        if (auto fields = entry.find("fields"); fields != entry.end())
          built.pending.push_back({component, &*fields, object});
      }
    }
  }
  return object;
}

// Builds the tree of `top` under `parent` in hierarchy order (an object, then its children in order),
// with an explicit stack: copies of live trees have no depth bound, and must not exhaust the C++ stack.
GameObject* BuildTree(const json& top, GameObject* parent, Built& built, int maxDepth) {
  struct Pending {
    const json* node;
    GameObject* parent;
    int depth;
  };
  // Stays nullptr when `top` is not a JSON object, which InstantiateTemplate passes on as its own
  // result.
  GameObject* builtTop = nullptr;
  std::vector<Pending> pending{{&top, parent, 0}};
  while (!pending.empty()) {
    Pending next = pending.back();
    pending.pop_back();
    if (!next.node->is_object()) {
      log::Warning("Skipped an object entry under '{}' that is not a JSON object",
                   next.parent ? next.parent->Path() : std::string("the scene root"));
      continue;
    }
    // The top is depth 0, so with a bound of 64 an object at depth 64 is still built and one at 65
    // is dropped with all below it. The parent is never null here, since only depth 0 can lack
    // one.
    if (maxDepth != kUnlimitedDepth && next.depth > maxDepth) {
      log::Error("Skipped objects nested deeper than {} levels under '{}'", maxDepth, next.parent->Path());
      continue;
    }
    GameObject* object = BuildObject(*next.node, next.parent, built, next.depth);
    if (next.depth == 0) builtTop = object;
    auto children = next.node->find("children");
    if (children == next.node->end()) continue;
    if (!children->is_array()) {
      log::Warning("Children of '{}' are not a list", object->Path());
      continue;
    }
    // Pushed last to first because the stack is popped from the back: for children A and B, A and
    // everything under it are built before B. References inside copies count on this order.
    for (auto child = children->rbegin(); child != children->rend(); ++child)
      pending.push_back({&*child, object, next.depth + 1});
  }
  return builtTop;
}

// Must run after every tree of the document is built and before Wake, so that references find
// their targets and scripts wake with their fields set.
void ReadPending(const Built& built, SceneReader& reader) {
  const ComponentRegistry& registry = ComponentRegistry::Instance();
  for (const auto& p : built.pending)
    registry.ReadFields(*p.component, *p.fields, reader, *p.object);
}

// Resumes all tops in a single call. Waking runs script callbacks, which may destroy objects, so
// the callers keep handles across it instead of pointers.
void Wake(const Built& built) {
  std::vector<GameObject*> tops;
  for (const auto& [name, object] : built.tops)
    tops.push_back(object);
  GameObject::Resume(tops);
}

// References by path and text assets by name, as files write them.
class FileReader : public SceneReader {
 public:
  // Keeps references to both arguments, so they must outlive the reader.
  FileReader(const Built& built, const SceneLoadOptions& options) : built_(built), options_(options) {}

  // Takes "/Robot/Arm" and "Robot/Arm" alike: "Robot" is matched against the tops of this document
  // and "Arm" is searched for below. When two tops share a name, the second is tried if the first
  // has no such child. The scene is asked last, so the document's own objects win over others of
  // the same name.
  GameObject* ResolveObject(const json& value) override {
    if (value.is_null()) return nullptr;
    if (!value.is_string())
      throw std::runtime_error(std::string("expected an object path, found ") + value.type_name());
    std::string_view path = value.get_ref<const std::string&>();
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string_view rest;
    std::string_view first = GameObject::FirstSegment(path, rest);
    for (const auto& [name, top] : built_.tops) {
      if (name != first) continue;
      if (rest.empty()) return top;
      if (GameObject* found = top->FindChild(rest)) return found;
    }
    if (GameObject* found = GameObject::Find(path)) return found;  // an object already in the scene
    throw std::runtime_error("no object at '" + std::string(path) + "'");
  }

  // Asks the caller's lookup, then the asset table, then the folder; an empty assetFolder turns
  // the last step off. Names found are remembered in loaded_, so repeated references in one load
  // share the asset and its file is read once.
  TextAssetRef ResolveText(const json& value) override {
    if (value.is_null()) return nullptr;
    if (!value.is_string())
      throw std::runtime_error(std::string("expected a text asset name, found ") + value.type_name());
    const std::string& name = value.get_ref<const std::string&>();
    if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    TextAssetRef found;
    if (options_.textAssets) found = options_.textAssets(name);
    if (!found) found = Assets::Find<TextAsset>(name);
    if (!found && !options_.assetFolder.empty()) found = FromFolder(name);
    if (!found) throw std::runtime_error("no text asset '" + name + "'");
    loaded_.emplace(name, found);
    return found;
  }

 private:
  // For "intro" this tries the file "intro" and then "intro.txt"; either way the asset is called
  // "intro". A candidate that is no regular file is passed over, but one that leaves the folder or
  // cannot be read within the size bound throws, without trying the next.
  TextAssetRef FromFolder(const std::string& name) {
    for (const std::string& candidate : {name, name + ".txt"}) {
      std::string problem;
      auto path = ConfinePath(options_.assetFolder, candidate, problem);
      if (!path) throw std::runtime_error("text asset name '" + name + "' leaves its folder");
      std::error_code ec;
      if (!fs::is_regular_file(*path, ec)) continue;
      auto bytes = ReadFileBounded(*path, kMaxFileBytes, problem);
      if (!bytes) throw std::runtime_error("text asset '" + name + "' not read: " + problem);
      return TextAsset::Create(name, std::move(*bytes));
    }
    return nullptr;
  }

  const Built& built_;
  const SceneLoadOptions& options_;
  std::unordered_map<std::string, TextAssetRef> loaded_;
};

// The counterpart of CopyWriter: {"copy": 3} is the fourth object built, {"handle": [slot,
// generation]} an object outside the copied tree, and {"copyAsset": 0} the first asset the writer
// collected.
class CopyReader : public SceneReader {
 public:
  CopyReader(const Built& built, const std::vector<TextAssetRef>& assets) : built_(built), assets_(assets) {}
  GameObject* ResolveObject(const json& value) override {
    if (value.is_null()) return nullptr;
    if (auto it = value.find("copy"); it != value.end()) {
      auto index = it->get<std::size_t>();
      return index < built_.objects.size() ? built_.objects[index] : nullptr;
    }
    const json& h = value.at("handle");
    // An outside object is looked up by handle again; the cast gives nullptr if nothing, or
    // something other than a GameObject, comes back.
    return dynamic_cast<GameObject*>(
        Object::Resolve(Handle{h.at(0).get<std::uint32_t>(), h.at(1).get<std::uint32_t>()}));
  }
  TextAssetRef ResolveText(const json& value) override {
    if (value.is_null()) return nullptr;
    auto index = value.at("copyAsset").get<std::size_t>();
    return index < assets_.size() ? assets_[index] : nullptr;
  }

 private:
  const Built& built_;
  const std::vector<TextAssetRef>& assets_;
};

// Accepts a document with an "objects" list of exactly one entry, or the bare object when that key
// is absent. The result points into `tree`, so it lasts no longer than `tree` does.
const json* TemplateRoot(const json& tree) {
  if (!tree.is_object()) {
    log::Error("Template is not a JSON object");
    return nullptr;
  }
  auto objects = tree.find("objects");
  if (objects == tree.end()) return &tree;
  if (!objects->is_array() || objects->size() != 1) {
    log::Error("Template must hold exactly one object in \"objects\"");
    return nullptr;
  }
  return &(*objects)[0];
}

}  // namespace

std::vector<GameObject*> LoadSceneJson(const json& scene, const SceneLoadOptions& options) {
  auto objects = scene.is_object() ? scene.find("objects") : scene.end();
  if (!scene.is_object() || objects == scene.end() || !objects->is_array()) {
    log::Error("Scene document has no \"objects\" list");
    return {};
  }
  Built built;
  for (const json& node : *objects)
    BuildTree(node, nullptr, built, kMaxFileDepth);
  FileReader reader(built, options);
  ReadPending(built, reader);
  // Taken before Wake because a script may destroy a root while waking; such a root no longer
  // resolves and is left out of the result.
  std::vector<Handle> handles;
  for (const auto& [name, object] : built.tops)
    handles.push_back(object->GetHandle());
  Wake(built);
  std::vector<GameObject*> roots;
  for (Handle h : handles)
    if (auto* root = static_cast<GameObject*>(Object::Resolve(h))) roots.push_back(root);
  return roots;
}

// There is no file path to derive a folder from, so text assets come from files only if the caller
// set assetFolder.
std::vector<GameObject*> LoadSceneText(std::string_view text, const SceneLoadOptions& options) {
  std::string problem;
  auto scene = ParseJson(text, kSceneJsonLimits, problem);
  if (!scene) {
    if (problem == kNotJson)
      log::Error("Scene document is not JSON");
    else
      log::Error("Scene document refused: {}", problem);
    return {};
  }
  return LoadSceneJson(*scene, options);
}

std::vector<GameObject*> LoadScene(const std::string& path, SceneLoadOptions options) {
  std::string problem;
  auto text = ReadFileBounded(path, kMaxFileBytes, problem);
  if (!text) {
    log::Error("Scene file {} not read: {}", path, problem);
    return {};
  }
  auto scene = ParseJson(*text, kSceneJsonLimits, problem);
  if (!scene) {
    if (problem == kNotJson)
      log::Error("Scene file {} is not JSON", path);
    else
      log::Error("Scene file {} refused: {}", path, problem);
    return {};
  }
  // "levels/one.json" gives "levels". A bare "one.json" has an empty parent path and needs the "."
  // below, since an empty folder would switch the file search off.
  if (options.assetFolder.empty()) options.assetFolder = fs::path(path).parent_path().string();
  if (options.assetFolder.empty()) options.assetFolder = ".";
  return LoadSceneJson(*scene, options);
}

GameObject* InstantiateTemplate(const json& tree, GameObject* parent, const SceneLoadOptions& options) {
  const json* node = TemplateRoot(tree);
  if (!node) return nullptr;
  Built built;
  GameObject* copy = BuildTree(*node, parent, built, kMaxFileDepth);
  if (!copy) return nullptr;
  FileReader reader(built, options);
  ReadPending(built, reader);
  // Renamed before Wake, so a script already sees the "(Clone)" name in its first callback.
  copy->SetName(copy->Name() + "(Clone)");
  Handle handle = copy->GetHandle();
  Wake(built);
  return static_cast<GameObject*>(Object::Resolve(handle));
}

// Copies by writing the live tree to JSON and building it again. `node` and `writer` must stay
// alive until ReadPending is done, as the pending fields and the asset list are read from them.
// The result is nullptr if the copy is destroyed while waking.
GameObject* Instantiate(const GameObject& original, GameObject* parent) {
  detail::CopyWriter writer(original);
  json node = detail::WriteTree(original, writer);
  Built built;
  GameObject* copy = BuildTree(node, parent, built, kUnlimitedDepth);
  CopyReader reader(built, writer.Assets());
  ReadPending(built, reader);
  copy->SetName(original.Name() + "(Clone)");
  Handle handle = copy->GetHandle();
  Wake(built);
  return static_cast<GameObject*>(Object::Resolve(handle));
}

}  // namespace engine

/*
 * Loads JSON templates on first use and keeps them by name, each with the folder its text assets
 * come from. LoadTemplate and Instantiate both go through LoadEntry, which looks in the map before
 * the disk, so an added template hides a file of the same name. Failures are logged but not
 * remembered, so a later call tries the disk again.
 */
#include "engine/resources.h"

#include <filesystem>
#include <map>

#include "engine/engine.h"
#include "engine/file_io.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// 16 MiB, or 16777216 bytes.
constexpr std::uintmax_t kMaxTemplateBytes = 16u << 20;

struct Entry {
  std::shared_ptr<TemplateAsset> asset;
  std::string folder;  // where its text assets are looked up
};

// The transparent comparison lets a string_view be looked up without building a string.
std::map<std::string, Entry, std::less<>>& Loaded() {
  static std::map<std::string, Entry, std::less<>> loaded;
  return loaded;
}

fs::path ResourceFolder() {
  if (!Engine::HasCurrent()) return {};
  const std::string& packaged = Engine::Current().Application().PackagedDataPath();
  return fs::path(packaged.empty() ? "." : packaged) / std::string(Resources::kFolder);
}

// The returned pointer leads into the map and holds until Clear; adding other entries does not
// move it.
const Entry* LoadEntry(std::string_view name) {
  auto& loaded = Loaded();
  if (auto it = loaded.find(name); it != loaded.end()) return &it->second;
  // Built-in names come from scripts: they stay inside the resource folder, links included.
  std::string problem;
  auto confined = ConfinePath(ResourceFolder(), std::string(name) + ".json", problem);
  if (!confined) {
    log::Error("Built-in resource name '{}' refused", name);
    return nullptr;
  }
  const fs::path& path = *confined;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    log::Error("Built-in resource '{}' not found", name);
    return nullptr;
  }
  auto text = ReadFileBounded(path, kMaxTemplateBytes, problem);
  if (!text) {
    log::Error("Built-in resource '{}' not read: {}", name, problem);
    return nullptr;
  }
  auto asset = TemplateAsset::Parse(std::string(name), *text);  // logs what is wrong
  if (!asset) return nullptr;
  auto [it, inserted] =
      loaded.emplace(std::string(name), Entry{std::move(asset), path.parent_path().string()});
  return &it->second;
}

}  // namespace

// Replaces an entry already loaded or added under the name. With no file behind it, the template
// gets the resource folder itself, as it is at this moment.
void Resources::AddTemplate(std::string name, nlohmann::json tree) {
  auto asset = TemplateAsset::Create(name, std::move(tree));
  Loaded()[std::move(name)] = Entry{std::move(asset), ResourceFolder().string()};
}

std::shared_ptr<TemplateAsset> Resources::LoadTemplate(std::string_view name) {
  const Entry* entry = LoadEntry(name);
  return entry ? entry->asset : nullptr;
}

GameObject* Resources::Instantiate(std::string_view name, GameObject* parent) {
  const Entry* entry = LoadEntry(name);
  if (!entry) return nullptr;
  SceneLoadOptions options;
  options.assetFolder = entry->folder;
  auto asset = entry->asset;  // the entry may go if a woken component clears the resources
  return InstantiateTemplate(asset->Tree(), parent, options);
}

// Templates that callers still hold stay alive through their shared pointers.
void Resources::Clear() {
  Loaded().clear();
}

}  // namespace engine

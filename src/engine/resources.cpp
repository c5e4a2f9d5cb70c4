#include "engine/resources.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxTemplateBytes = 16u << 20;

struct Entry {
  std::shared_ptr<TemplateAsset> asset;
  std::string folder;  // where its text assets are looked up
};

std::map<std::string, Entry, std::less<>>& Loaded() {
  static std::map<std::string, Entry, std::less<>> loaded;
  return loaded;
}

fs::path ResourceFolder() {
  if (!Engine::HasCurrent()) return {};
  const std::string& packaged = Engine::Current().Application().PackagedDataPath();
  return fs::path(packaged.empty() ? "." : packaged) / std::string(Resources::kFolder);
}

// Built-in names come from scripts: they stay inside the resource folder.
bool SafeName(std::string_view name) {
  if (name.empty() || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos || name.front() == '/')
    return false;
  for (const auto& part : fs::path(std::string(name)))
    if (part == ".." || part == ".") return false;
  return true;
}

const Entry* LoadEntry(std::string_view name) {
  auto& loaded = Loaded();
  if (auto it = loaded.find(name); it != loaded.end()) return &it->second;
  if (!SafeName(name)) {
    log::Error("Built-in resource name '{}' refused", name);
    return nullptr;
  }
  fs::path folder = ResourceFolder();
  fs::path path = folder / (std::string(name) + ".json");
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) {
    log::Error("Built-in resource '{}' not found", name);
    return nullptr;
  }
  if (size > kMaxTemplateBytes) {
    log::Error("Built-in resource '{}' is too large", name);
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto asset = TemplateAsset::Parse(std::string(name), text);  // logs what is wrong
  if (!asset) return nullptr;
  auto [it, inserted] =
      loaded.emplace(std::string(name), Entry{std::move(asset), path.parent_path().string()});
  return &it->second;
}

}  // namespace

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

void Resources::Clear() {
  Loaded().clear();
}

}  // namespace engine

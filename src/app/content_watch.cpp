/*
 * Lets scripts be read from a content folder ahead of the archives, and tells when files in that
 * folder change. ContentScripts turns the pack description into a map from bundle to folder and
 * returns a function that looks entries up in it, reading the file anew on each call. ContentWatch
 * works apart from that: it walks the folder into a map of stamps by relative path and compares
 * each walk with the one it kept. The two share no state, and the bundle map stays as it was built
 * until ContentScripts is called again.
 */
#include "app/content_watch.h"

#include <system_error>

#include "assets/pack_description.h"
#include "engine/archive_names.h"
#include "engine/file_io.h"
#include "engine/log.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// The comparison is exact, case included: "a.lua" counts, "a.LUA" does not. Of "Login.lua.txt"
// only ".txt" is the extension.
bool Watched(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".json" || extension == ".lua" || extension == ".txt";
}

}  // namespace

lua::LuaInterface::ScriptOverlay ContentScripts(const fs::path& contentFolder) {
  std::string error;
  const fs::path file = contentFolder / "pack.json";
  std::error_code ec;
  // A folder without a pack.json is no error and gives no warning, unlike one that fails to load.
  if (!fs::is_regular_file(file, ec)) return {};
  auto description = assets::LoadPackDescription(file, error);
  if (!description) {
    engine::log::Warning("watch: {} not read ({}); scripts come from the archives", file.string(), error);
    return {};
  }
  // Logical bundle -> the content folder of its archive; "" for the bare one.
  std::map<std::string, fs::path> folders;
  const auto scene = description->scenes.find(std::string(engine::kScriptScene));
  if (scene == description->scenes.end()) return {};
  // Joins script bundle to archive name to that archive's first folder. Bundles without an
  // archive, or whose archive lists no folder, are left out, so their entries fall through. All
  // bare bundles share the key "", where the last one wins.
  for (const auto& script : description->scriptBundles) {
    auto archive = scene->second.find(script.logicalName);
    if (archive == scene->second.end()) continue;
    for (const auto& candidate : description->archives)
      if (candidate.name == archive->second && !candidate.folders.empty())
        folders[script.bare ? std::string() : script.logicalName] = candidate.folders.front();
  }
  engine::log::Info("watch: scripts are read from {} before the archives", contentFolder.string());
  // The root and map are captured by value, because the function outlives this call and its
  // locals.
  return [root = contentFolder, folders](const std::string& entry) -> std::optional<std::string> {
    const std::size_t slash = entry.find('/');
    // "Game/ui/Login.lua.txt" gives bundle "Game" and below "ui/Login.lua.txt"; "Main.lua.txt" has
    // no slash, so it is looked up under "" with its whole name.
    const std::string bundle = slash == std::string::npos ? std::string() : entry.substr(0, slash);
    auto folder = folders.find(bundle);
    if (folder == folders.end()) return std::nullopt;
    const std::string below = slash == std::string::npos ? entry : entry.substr(slash + 1);
    std::string problem;
    auto path = engine::ConfinePath(root, (folder->second / below).generic_string(), problem);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return std::nullopt;
    auto text = engine::ReadFileBounded(*path, std::uint64_t{4} << 20, problem);
    if (!text) return std::nullopt;
    return std::move(*text);
  };
}

ContentWatch::ContentWatch(fs::path folder) : folder_(std::move(folder)) {
  // The first look is the baseline, so files already present are not reported as changes.
  last_ = Look();
}

std::map<std::string, ContentWatch::Stamp> ContentWatch::Look() {
  std::map<std::string, Stamp> stamps;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Entries directly in the folder have depth 0, so files at depths 0 to 15 are stamped and
    // nothing below is entered.
    if (it.depth() >= kMaxDepth) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(ec) || !Watched(it->path())) continue;
    if (stamps.size() >= kMaxFiles) {
      if (!warnedFull_)
        engine::log::Warning("watch: more than {} files under {}; the rest is not watched", kMaxFiles,
                             folder_.string());
      warnedFull_ = true;
      break;
    }
    Stamp stamp;
    stamp.size = it->file_size(ec);
    stamp.time = it->last_write_time(ec);
    stamps.emplace(it->path().lexically_relative(folder_).generic_string(), stamp);
  }
  return stamps;
}

// New or altered files are named first, in path order; a removed one is named only when there are
// none. If a.lua was removed and b.lua edited, `which` is "b.lua".
bool ContentWatch::Changed(std::string& which) {
  std::map<std::string, Stamp> now = Look();
  if (now == last_) return false;
  which.clear();
  for (const auto& [name, stamp] : now) {
    auto before = last_.find(name);
    if (before == last_.end() || !(before->second == stamp)) {
      which = name;
      break;
    }
  }
  if (which.empty())
    for (const auto& [name, stamp] : last_)
      if (!now.count(name)) {
        which = name;
        break;
      }
  // Replacing the whole baseline reports a batch of changes once: files other than `which` do not
  // come up again in the next call.
  last_ = std::move(now);
  return true;
}

}  // namespace app

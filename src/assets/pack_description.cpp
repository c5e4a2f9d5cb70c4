/*
 * Turns the JSON text of a pack description into a PackDescription and judges whether it can be
 * packed. Loading reads a bounded file and hands its text to the parser, which looks only at the
 * shape of the JSON and ignores keys it does not ask for. Names, clashes and cross references are
 * left to CheckPackDescription, which also needs the platform word. Parsing does not run that
 * check, so a caller has to do so before relying on the names. Failures come back as an empty
 * result or false, with the reason in the error text.
 */
#include "assets/pack_description.h"

#include <fmt/format.h>

#include <set>

#include "assets/archive_builder.h"
#include "assets/packer.h"
#include "engine/archive_format.h"
#include "engine/archive_names.h"
#include "engine/file_io.h"
#include "engine/json_read.h"

namespace assets {

using nlohmann::json;

namespace {

// A description is a few small lists and tables.
constexpr std::uint64_t kMaxDescriptionBytes = std::uint64_t{16} << 20;
// The byte limit is the one LoadPackDescription reads with, 16 << 20 = 16777216, so both limits
// have to move together. The described form nests four deep (root, "archives", one archive, its
// "folders"), well under 16.
constexpr engine::JsonLimits kDescriptionJsonLimits{.maxBytes = kMaxDescriptionBytes, .maxDepth = 16};

// Appends to the list under the key. A failure halfway leaves the earlier items in the list, so
// callers drop the whole archive on false.
bool ReadStringList(const json& object, const char* key, std::vector<std::string>& out, std::string& error,
                    std::string_view where) {
  auto it = object.find(key);
  // A missing key is an empty list, not a mistake; this makes "folders", "files" and
  // "dependencies" optional.
  if (it == object.end()) return true;
  if (!it->is_array()) {
    error = fmt::format("{}: \"{}\" must be a list of texts", where, key);
    return false;
  }
  for (const auto& item : *it) {
    if (!item.is_string()) {
      error = fmt::format("{}: \"{}\" must be a list of texts", where, key);
      return false;
    }
    out.push_back(item.get<std::string>());
  }
  return true;
}

}  // namespace

// Space and "#" are refused because they separate the fields of a scene record line and of a
// version list line. Slashes are refused so that a word stays one path segment: "base.ab" passes,
// "lua/base.ab" does not.
bool IsValidPackWord(std::string_view word) {
  return !word.empty() && word.size() <= engine::ArchiveLimits::kMaxNameBytes && !HasControlCharacter(word) &&
         word.find_first_of(" #/\\") == std::string_view::npos && word != "." && word != "..";
}

bool IsValidBundleFileName(std::string_view name) {
  if (name.empty() || name.size() > engine::ArchiveLimits::kMaxNameBytes) return false;
  // Cuts the name at each slash and tests the pieces: "lua/base.ab" gives "lua" from 0 and
  // "base.ab" from 4. A leading, doubled or trailing slash gives an empty piece, which
  // IsValidPackWord refuses.
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = name.find('/', start);
    std::string_view segment =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (!IsValidPackWord(segment)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool CheckPackDescription(const PackDescription& description, const std::string& platform,
                          std::string& error) {
  auto Fail = [&error](std::string message) {
    error = std::move(message);
    return false;
  };
  // Points into the description's own list, so nothing may be added to that list while the map is
  // in use.
  std::map<std::string, const PackArchive*> byName;
  if (!IsValidPackWord(platform)) return Fail(fmt::format("platform word '{}' is not valid", platform));
  // Names the packer writes into the bundle root itself; an archive of the same name would collide
  // with one of them.
  std::set<std::string> reserved = {platform, platform + std::string(engine::kManifestCompanionSuffix),
                                    std::string(engine::kVersionsFile), std::string(engine::kRecordBundle)};
  for (const auto& archive : description.archives) {
    if (!IsValidBundleFileName(archive.name))
      return Fail(fmt::format("archive name '{}' is not a valid bundle file name", archive.name));
    if (reserved.contains(archive.name))
      return Fail(fmt::format("archive name '{}' is reserved for the bundle root's own files", archive.name));
    if (!byName.emplace(archive.name, &archive).second)
      return Fail(fmt::format("archive '{}' is described twice", archive.name));
  }
  // Every file of the bundle root against every folder another one needs: "lua" beside "lua/base.ab"
  // would be a file and a folder of one name, which no file system holds.
  std::set<std::string> files = reserved;
  for (const auto& [name, archive] : byName)
    files.insert(name);
  // Tests each folder prefix but not the full name: "a/b/c.ab" looks up "a" and then "a/b".
  for (const auto& name : files)
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
      if (std::string folder = name.substr(0, slash); files.contains(folder))
        return Fail(fmt::format("archive name '{}' needs a folder '{}', which is also the name of {}", name,
                                folder,
                                byName.contains(folder) ? "an archive" : "a file of the bundle root"));
  // Runs once the map is complete, so an archive may depend on one described after it. Cycles pass
  // here and are refused later by the packer's CloseDependencies.
  for (const auto& archive : description.archives)
    for (const auto& dep : archive.dependencies)
      if (!byName.contains(dep))
        return Fail(fmt::format("archive '{}' depends on '{}', which is not described", archive.name, dep));
  for (const auto& [scene, table] : description.scenes) {
    if (!IsValidPackWord(scene)) return Fail(fmt::format("scene name '{}' is not valid", scene));
    for (const auto& [logical, file] : table) {
      if (!IsValidPackWord(logical))
        return Fail(fmt::format("scene '{}': logical name '{}' is not valid", scene, logical));
      if (!byName.contains(file))
        return Fail(fmt::format("scene '{}': '{}' names '{}', which is not described", scene, logical, file));
    }
  }
  std::set<std::string> listed;
  // BuildRecordBundle looks up the scene and the logical name with at(), which throws when they
  // are missing, so it depends on this loop.
  for (const auto& script : description.scriptBundles) {
    auto scene = description.scenes.find(std::string(engine::kScriptScene));
    if (scene == description.scenes.end() || !scene->second.contains(script.logicalName))
      return Fail(
          fmt::format("script bundle '{}' is not a logical name of scene LuaScript", script.logicalName));
    if (script.bare && script.logicalName != engine::kScriptScene)
      return Fail(fmt::format("script bundle '{}': only LuaScript may list bare names", script.logicalName));
    if (!listed.insert(script.logicalName).second)
      return Fail(fmt::format("script bundle '{}' is listed twice", script.logicalName));
  }
  return true;
}

std::optional<PackDescription> ParsePackDescription(std::string_view text, std::string& error) {
  auto parsed = engine::ParseJson(text, kDescriptionJsonLimits, error);
  // Only a refusal other than "not JSON" keeps the parser's own reason. Text that is no JSON falls
  // through and shares its message with JSON that is not an object.
  if (!parsed && error != engine::kNotJson) {
    error = "pack description refused: " + error;
    return std::nullopt;
  }
  if (!parsed || !parsed->is_object()) {
    error = "pack description is not a JSON object";
    return std::nullopt;
  }
  const json& root = *parsed;
  PackDescription description;
  auto archives = root.find("archives");
  if (archives == root.end() || !archives->is_array()) {
    error = "pack description needs an \"archives\" list";
    return std::nullopt;
  }
  for (const auto& item : *archives) {
    // The order of the tests matters: on a const JSON object, operator[] must not be given a
    // missing key, so contains() comes first.
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) {
      error = "every archive needs a \"name\"";
      return std::nullopt;
    }
    PackArchive archive;
    archive.name = item["name"].get<std::string>();
    std::string where = "archive '" + archive.name + "'";
    if (!ReadStringList(item, "folders", archive.folders, error, where) ||
        !ReadStringList(item, "files", archive.files, error, where) ||
        !ReadStringList(item, "dependencies", archive.dependencies, error, where))
      return std::nullopt;
    // The single "folder" goes in front of the list: "folder": "ui" with "folders": ["fx"] gives
    // "ui", "fx".
    if (item.contains("folder")) {
      if (!item["folder"].is_string()) {
        error = where + ": \"folder\" must be a text";
        return std::nullopt;
      }
      archive.folders.insert(archive.folders.begin(), item["folder"].get<std::string>());
    }
    description.archives.push_back(std::move(archive));
  }
  if (auto scenes = root.find("scenes"); scenes != root.end()) {
    if (!scenes->is_object()) {
      error = "\"scenes\" must map scene names to tables";
      return std::nullopt;
    }
    for (const auto& [scene, table] : scenes->items()) {
      if (!table.is_object()) {
        error = "scene '" + scene + "' must map logical names to archive names";
        return std::nullopt;
      }
      // Creates the scene even when its table is empty, so it still gets a record, with a count of
      // 0.
      auto& out = description.scenes[scene];
      for (const auto& [logical, file] : table.items()) {
        if (!file.is_string()) {
          error = "scene '" + scene + "': '" + logical + "' must name an archive";
          return std::nullopt;
        }
        out[logical] = file.get<std::string>();
      }
    }
  }
  if (auto scripts = root.find("scripts"); scripts != root.end()) {
    if (!scripts->is_array()) {
      error = "\"scripts\" must be a list";
      return std::nullopt;
    }
    for (const auto& item : *scripts) {
      PackScriptBundle bundle;
      // An item is either the plain logical name or an object with "bundle" and "bare". A "bare"
      // that is missing or not a boolean counts as false.
      if (item.is_string()) {
        bundle.logicalName = item.get<std::string>();
      } else if (item.is_object() && item.contains("bundle") && item["bundle"].is_string()) {
        bundle.logicalName = item["bundle"].get<std::string>();
        bundle.bare = item.contains("bare") && item["bare"].is_boolean() && item["bare"].get<bool>();
      } else {
        error = "every \"scripts\" item names a logical bundle of scene LuaScript";
        return std::nullopt;
      }
      description.scriptBundles.push_back(std::move(bundle));
    }
  }
  return description;
}

std::optional<PackDescription> LoadPackDescription(const std::filesystem::path& file, std::string& error) {
  auto text = engine::ReadFileBounded(file, kMaxDescriptionBytes, error);
  if (!text) {
    // The reader's error continues the sentence begun by the file name, hence the space here and
    // the colon for parse errors below.
    error = file.string() + " " + error;
    return std::nullopt;
  }
  auto description = ParsePackDescription(*text, error);
  if (!description) error = file.string() + ": " + error;
  return description;
}

}  // namespace assets

#pragma once
// The pack description: which content files go into which archive, the scene records and the script list
// (docs/packing.md, "The description"). Parsing reads the JSON; checking finds every mistake of the
// description on its own (names, clashes, undescribed archives, the script list) before the packer reads
// a single content file, and long before anything is written.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

// One archive of the description.
struct PackArchive {
  std::string name;                       // bundle file name: relative to the bundle root, "/"-separated
  std::vector<std::string> folders;       // content-relative folders; every file below is an asset
  std::vector<std::string> files;         // content-relative files, each an asset
  std::vector<std::string> dependencies;  // bundle file names this archive needs besides what its
                                          // templates reference
};

// One script archive whose text assets go into the script list.
struct PackScriptBundle {
  std::string logicalName;  // a logical name of scene "LuaScript"
  bool bare = false;        // entries without the "<logical>/" prefix (only for "LuaScript")
};

struct PackDescription {
  std::vector<PackArchive> archives;
  // scene name -> logical bundle name -> bundle file name
  std::map<std::string, std::map<std::string, std::string>> scenes;
  std::vector<PackScriptBundle> scriptBundles;
};

std::optional<PackDescription> ParsePackDescription(std::string_view json, std::string& error);
std::optional<PackDescription> LoadPackDescription(const std::filesystem::path& file, std::string& error);

// False (with one line naming the mistake) when the description cannot give a bundle root for
// `platform`: a name that is not valid, reserved, described twice or that clashes with another as file
// and folder (`lua` beside `lua/base.ab`); a dependency or scene entry naming an undescribed archive; a
// script list entry outside scene "LuaScript".
bool CheckPackDescription(const PackDescription& description, const std::string& platform,
                          std::string& error);

// Names that become one line of the record bundle or the version list, or one path segment.
bool IsValidPackWord(std::string_view word);
// A bundle file name: relative, "/"-separated, no empty, "." or ".." segment, and nothing a record line
// or a version list line would split.
bool IsValidBundleFileName(std::string_view name);

}  // namespace assets

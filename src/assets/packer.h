#pragma once
// The packer behind the `pack` command: a content folder plus a small pack description in, a complete
// bundle root for one platform word out (docs/packing.md describes the description and the output).
//
//   std::string error;
//   auto description = assets::LoadPackDescription(content / "pack.json", error);
//   auto result = assets::Pack(*description, {content, out, "Android"});
//   if (!result.ok) std::cerr << result.error;
//
// The output is a pure function of the input: entries in sorted order, fixed ZIP timestamps and
// attributes, so an archive's SHA-256 (its version in Versions.txt) changes only when its content does.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/archive_format.h"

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

struct PackOptions {
  std::filesystem::path contentRoot;
  std::filesystem::path outputRoot;       // the bundle root to write (created when missing)
  std::string platform = "Android";       // the platform word: names the manifest archive
  std::filesystem::path descriptionFile;  // left out of the assets when a folder covers it
};

struct PackedArchive {
  std::string name;
  std::string sha256;                     // lower-case hex of the archive file's bytes
  std::vector<std::string> dependencies;  // full list, sorted
};

struct PackResult {
  bool ok = false;
  std::string error;                    // one line naming what is wrong, when not ok
  std::vector<PackedArchive> archives;  // every archive of Versions.txt, sorted by name
};

PackResult Pack(const PackDescription& description, const PackOptions& options);

// --- Pieces, for tests and other tools --------------------------------------------------------------------

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// Builds one archive in memory. Assets are written in name order, each entry with the same fixed time
// and attributes, so equal input gives equal bytes.
class ArchiveBuilder {
 public:
  struct SubAsset {
    engine::ArchiveSubAsset record;  // its entry name is chosen by the builder for file sub-assets
    std::string bytes;               // empty for a sprite
  };

  // False (with `error`) when the name is already taken.
  bool Add(std::string name, engine::ArchiveAssetKind kind, std::string bytes, std::vector<SubAsset> subs,
           std::string& error);
  // The ZIP file's bytes; nothing (with `error`) when libzip fails.
  std::optional<std::vector<std::uint8_t>> Build(std::string& error) const;

 private:
  struct Item {
    engine::ArchiveAssetKind kind;
    std::string bytes;
    std::vector<SubAsset> subs;
  };
  std::map<std::string, Item> items_;
};

}  // namespace assets

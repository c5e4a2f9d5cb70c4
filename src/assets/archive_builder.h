#pragma once
// ZIP writing for the packer: one archive built in memory from named assets, byte for byte the same for
// the same assets. Assets are written in name order; every entry carries the same fixed time and plain
// file attributes; entry names come from positions, not asset names (docs/formats.md, "Archives").

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/archive_format.h"
#include "hotupdate/version_lists.h"

namespace assets {

// Lower-case hex SHA-256: an archive's version in Versions.txt, the one the client checks it against.
using hotupdate::Sha256Hex;

// True when `text` holds a control character, which no name of an archive, a record line or a version
// list line may.
bool HasControlCharacter(std::string_view text);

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

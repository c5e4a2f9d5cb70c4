#pragma once
// The archive format: a ZIP file whose index entry (engine/archive_names.h) names every asset, its kind,
// the entry holding its bytes and its sub-assets. The reader (engine/archive.h) and the packer
// (assets/packer.h) share this description, so the two cannot drift apart. docs/formats.md is the
// format's reference.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/archive_names.h"

namespace engine {

struct ArchiveSubAsset {
  std::string name;
  ArchiveAssetKind kind = ArchiveAssetKind::Text;
  std::string entry;                       // ZIP entry of the bytes; empty for a sprite (cut from its parent)
  std::array<float, 4> rect{};             // sprite only: x, y, width, height in pixels of the parent texture
  std::array<float, 2> pivot{0.5f, 0.5f};  // sprite only: relative to the rect
  bool operator==(const ArchiveSubAsset&) const = default;
};

struct ArchiveAssetRecord {
  std::string name;
  ArchiveAssetKind kind = ArchiveAssetKind::Text;
  std::string entry;
  std::vector<ArchiveSubAsset> subAssets;
  bool operator==(const ArchiveAssetRecord&) const = default;
};

struct ArchiveIndex {
  static constexpr int kFormatVersion = 1;
  std::vector<ArchiveAssetRecord> assets;  // sorted by name when written by the packer
};

struct ArchiveLimits {
  static constexpr std::size_t kMaxIndexBytes = 16u << 20;
  static constexpr std::size_t kMaxAssets = 65536;
  static constexpr std::size_t kMaxSubAssets = 4096;  // per asset
  static constexpr std::size_t kMaxNameBytes = 1024;
  static constexpr std::uint64_t kMaxEntryBytes = 512ull << 20;
  static constexpr std::uint64_t kMaxArchiveBytes = 2ull << 30;
};

// Parses and checks an index: known format version, known kinds, non-empty distinct asset names within
// the limits, an entry for every kind that needs one, sprites only under textures. On failure returns
// nothing and sets `error` to a one-line reason.
std::optional<ArchiveIndex> ParseArchiveIndex(std::string_view json, std::string& error);
std::string WriteArchiveIndex(const ArchiveIndex& index);

// The "AssetBundleManifest" asset of a platform manifest archive: every archive with the full list of
// archives it depends on, directly or indirectly.
struct BundleManifestData {
  struct Bundle {
    std::string name;
    std::vector<std::string> dependencies;
    bool operator==(const Bundle&) const = default;
  };
  std::vector<Bundle> bundles;  // sorted by name when written by the packer
};

std::optional<BundleManifestData> ParseBundleManifest(std::string_view json, std::string& error);
std::string WriteBundleManifest(const BundleManifestData& manifest);

}  // namespace engine

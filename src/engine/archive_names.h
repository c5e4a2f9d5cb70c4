#pragma once
// Every name of the bundle format, in one place: the packer (assets/packer.h) writes them, the archive
// reader (engine/archive.h) and the bundle loader (assets/) look for them, so a name changed here changes
// for all three at once. docs/formats.md tells what each file and entry holds.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// --- inside an archive --------------------------------------------------------------------------------

// The index: the first entry of every archive.
inline constexpr std::string_view kArchiveIndexEntry = "archive.json";
// The entry of the bytes of the asset at `position` of the index ("assets/NNNNN"), and of its
// sub-asset number `sub` ("assets/NNNNN.SSSS"). Only the packer makes these names; the reader goes by the
// index.
std::string ArchiveEntryName(std::size_t position);
std::string ArchiveEntryName(std::size_t position, std::size_t sub);

// The kinds of the index, in the order of their names below.
enum class ArchiveAssetKind { Text, Texture, Sprite, AudioClip, Template, Manifest };
inline constexpr std::array<std::string_view, 6> kArchiveAssetKindNames = {"text",  "texture",  "sprite",
                                                                           "audio", "template", "manifest"};
static_assert(kArchiveAssetKindNames.size() == static_cast<std::size_t>(ArchiveAssetKind::Manifest) + 1);

constexpr std::string_view ArchiveAssetKindName(ArchiveAssetKind kind) {
  return kArchiveAssetKindNames[static_cast<std::size_t>(kind)];
}
constexpr std::optional<ArchiveAssetKind> ParseArchiveAssetKind(std::string_view name) {
  for (std::size_t i = 0; i < kArchiveAssetKindNames.size(); ++i)
    if (kArchiveAssetKindNames[i] == name) return static_cast<ArchiveAssetKind>(i);
  return std::nullopt;
}

// --- the bundle root -----------------------------------------------------------------------------------

// The one asset of the platform manifest archive (the archive is named by the platform word).
inline constexpr std::string_view kManifestAsset = "AssetBundleManifest";
// The manifest's text companion: the platform word followed by this.
inline constexpr std::string_view kManifestCompanionSuffix = ".manifest";
// The version list: one "bundle#version" line per archive.
inline constexpr std::string_view kVersionsFile = "Versions.txt";
// The record bundle, its script list and its scene records (scene name followed by the suffix).
inline constexpr std::string_view kRecordBundle = "recordfiles.ld";
inline constexpr std::string_view kScriptListAsset = "LuaScriptList";
inline constexpr std::string_view kSceneRecordSuffix = "Record.txt";
// The scene of the script archives: a script list entry of a single segment belongs to its bundle of the
// same name.
inline constexpr std::string_view kScriptScene = "LuaScript";

// --- content files the packer reads (compared without regard to case) --------------------------------------

inline constexpr std::array<std::string_view, 3> kTextureFileSuffixes = {".png", ".jpg", ".jpeg"};
inline constexpr std::array<std::string_view, 2> kAudioFileSuffixes = {".wav", ".ogg"};
inline constexpr std::string_view kTemplateFileSuffix = ".template.json";
// The sidecar "<asset file>.sub.json" listing an asset's sub-assets.
inline constexpr std::string_view kSubAssetFileSuffix = ".sub.json";

}  // namespace engine

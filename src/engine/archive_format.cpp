/*
 * Turns the archive index and the bundle manifest from JSON text into structs and back. Both
 * parsers take the same path: ParseArchiveJson bounds and parses the text, FormatIs checks the
 * version, then the list is walked item by item into a fresh result. The first bad item ends the
 * walk with `error` set and nothing returned, so callers never see a partly filled result. The
 * writers check nothing, so their input has to meet the parsers' rules to be read back.
 */
#include "engine/archive_format.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/json_read.h"

namespace engine {

namespace {

using nlohmann::json;

// `out` is written only on success. The limit counts bytes, not characters: 1024 pass, 1025 don't.
// The type test has to come first because get_ref throws on a value that is not a string; a
// missing key arrives here as null and fails that test.
bool ValidName(const json& value, std::string& out) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty() || text.size() > ArchiveLimits::kMaxNameBytes) return false;
  // JSON can carry a zero byte as an escape, and it would cut the name short wherever it is used
  // as a C string.
  if (text.find('\0') != std::string::npos) return false;
  out = text;
  return true;
}

// Every JSON text of an archive (its index, a manifest asset) is parsed here, so that one place bounds
// what a hostile file can make the parser do.
std::optional<json> ParseArchiveJson(std::string_view text, std::string_view what, int maxDepth,
                                     std::string& error) {
  if (text.size() > ArchiveLimits::kMaxIndexBytes) {
    error = fmt::format("{} too large", what);
    return std::nullopt;
  }
  auto parsed = ParseJson(text, {.maxBytes = ArchiveLimits::kMaxIndexBytes, .maxDepth = maxDepth}, error);
  // A reason other than kNotJson is kept, prefixed with `what`. kNotJson falls through and shares
  // the message for valid JSON of the wrong type, such as a bare array.
  if (!parsed && error != kNotJson) {
    error = fmt::format("{} refused: {}", what, error);
    return std::nullopt;
  }
  if (!parsed || !parsed->is_object()) {
    error = fmt::format("{} is not a JSON object", what);
    return std::nullopt;
  }
  return parsed;
}

// Numbers are range-checked as the JSON holds them, before any conversion: a value beyond the target
// type (1e300 for a float) has no defined conversion.
template <std::size_t N>
bool ReadFloats(const json& value, std::array<float, N>& out) {
  // `out` may already hold the first numbers when a later one fails, so a caller has to drop the
  // whole record on false.
  if (!value.is_array() || value.size() != N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (!value[i].is_number()) return false;
    double number = value[i].get<double>();
    if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<float>::max()) return false;
    out[i] = static_cast<float>(number);
  }
  return true;
}

// The parser stores non-negative integers as unsigned, so a file's 1 takes the unsigned branch;
// comparing there as unsigned keeps a huge value from wrapping to a negative one. 1.0 is stored as
// a float and matches no version.
bool FormatIs(const json& root, std::int64_t version) {
  auto it = root.find("format");
  if (it == root.end()) return false;
  if (it->is_number_unsigned())
    return version >= 0 && it->get<std::uint64_t>() == static_cast<std::uint64_t>(version);
  return it->is_number_integer() && it->get<std::int64_t>() == version;
}

bool NeedsEntry(ArchiveAssetKind kind) {
  return kind != ArchiveAssetKind::Sprite;
}

bool ReadSubAsset(const json& item, ArchiveAssetKind parentKind, ArchiveSubAsset& sub, std::string& error) {
  if (!item.is_object() || !ValidName(item.value("name", json()), sub.name)) {
    error = "sub-asset without a valid name";
    return false;
  }
  // operator[] on a const object must not be given a missing key, so contains has to come first.
  auto kind = item.contains("kind") && item["kind"].is_string()
                  ? ParseArchiveAssetKind(item["kind"].get_ref<const std::string&>())
                  : std::nullopt;
  if (!kind || *kind == ArchiveAssetKind::Manifest) {
    error = fmt::format("sub-asset '{}' has no valid kind", sub.name);
    return false;
  }
  sub.kind = *kind;
  if (sub.kind == ArchiveAssetKind::Sprite) {
    if (parentKind != ArchiveAssetKind::Texture) {
      error = fmt::format("sprite '{}' is not under a texture", sub.name);
      return false;
    }
    // Width and height may be zero but not negative, while x and y may be either sign. The index
    // holds no texture size, so the rect is not compared with one here.
    if (!ReadFloats(item.value("rect", json()), sub.rect) || sub.rect[2] < 0 || sub.rect[3] < 0) {
      error = fmt::format("sprite '{}' has no valid rect", sub.name);
      return false;
    }
    // Without a pivot the default of 0.5, 0.5 stays, the centre of the rect.
    if (item.contains("pivot") && !ReadFloats(item["pivot"], sub.pivot)) {
      error = fmt::format("sprite '{}' has an invalid pivot", sub.name);
      return false;
    }
    return true;
  }
  if (!ValidName(item.value("entry", json()), sub.entry)) {
    error = fmt::format("sub-asset '{}' has no entry", sub.name);
    return false;
  }
  return true;
}

}  // namespace

// The width is a minimum: position 7 gives "assets/00007", and 65535, the last position kMaxAssets
// allows, still fits in five digits.
std::string ArchiveEntryName(std::size_t position) {
  return fmt::format("assets/{:05}", position);
}

// Position 7 with sub 12 gives "assets/00007.0012".
std::string ArchiveEntryName(std::size_t position, std::size_t sub) {
  return fmt::format("assets/{:05}.{:04}", position, sub);
}

std::optional<ArchiveIndex> ParseArchiveIndex(std::string_view text, std::string& error) {
  auto parsed = ParseArchiveJson(text, "index", 16, error);
  if (!parsed) return std::nullopt;
  const json& root = *parsed;
  if (!FormatIs(root, ArchiveIndex::kFormatVersion)) {
    error = "unknown index format";
    return std::nullopt;
  }
  // value() returns a copy, which the const reference keeps alive until the function ends. A
  // missing key gives null and fails the array test; an empty list passes.
  const json& assets = root.value("assets", json());
  if (!assets.is_array() || assets.size() > ArchiveLimits::kMaxAssets) {
    error = "index has no valid asset list";
    return std::nullopt;
  }
  ArchiveIndex index;
  index.assets.reserve(assets.size());
  std::unordered_set<std::string> seen;
  for (const json& item : assets) {
    ArchiveAssetRecord record;
    if (!item.is_object() || !ValidName(item.value("name", json()), record.name)) {
      error = "asset without a valid name";
      return std::nullopt;
    }
    auto kind = item.contains("kind") && item["kind"].is_string()
                    ? ParseArchiveAssetKind(item["kind"].get_ref<const std::string&>())
                    : std::nullopt;
    if (!kind || *kind == ArchiveAssetKind::Sprite) {
      // A sprite needs a texture to be cut from, so it only exists as a texture's sub-asset.
      error = fmt::format("asset '{}' has no valid kind", record.name);
      return std::nullopt;
    }
    record.kind = *kind;
    // Only the entry's name is checked; whether the ZIP holds such an entry is not known at this
    // point.
    if (NeedsEntry(record.kind) && !ValidName(item.value("entry", json()), record.entry)) {
      error = fmt::format("asset '{}' has no entry", record.name);
      return std::nullopt;
    }
    if (item.contains("sub")) {
      const json& subs = item["sub"];
      if (!subs.is_array() || subs.size() > ArchiveLimits::kMaxSubAssets) {
        error = fmt::format("asset '{}' has an invalid sub-asset list", record.name);
        return std::nullopt;
      }
      for (const json& subItem : subs) {
        ArchiveSubAsset sub;
        if (!ReadSubAsset(subItem, record.kind, sub, error)) return std::nullopt;
        record.subAssets.push_back(std::move(sub));
      }
    }
    index.assets.push_back(std::move(record));
    // `record` has been moved from, so the name is read back from the stored copy.
    if (!seen.insert(index.assets.back().name).second) {
      error = fmt::format("asset name '{}' appears twice", index.assets.back().name);
      return std::nullopt;
    }
  }
  return index;
}

std::string WriteArchiveIndex(const ArchiveIndex& index) {
  json assets = json::array();
  for (const auto& record : index.assets) {
    json item = {{"name", record.name}, {"kind", ArchiveAssetKindName(record.kind)}};
    if (!record.entry.empty()) item["entry"] = record.entry;
    if (!record.subAssets.empty()) {
      json subs = json::array();
      for (const auto& sub : record.subAssets) {
        json s = {{"name", sub.name}, {"kind", ArchiveAssetKindName(sub.kind)}};
        if (sub.kind == ArchiveAssetKind::Sprite) {
          // Floats are written as doubles, so 0.1f appears as 0.10000000149011612 and reads back
          // as the same float. A NaN or infinity would be written as null, which ReadFloats
          // refuses.
          s["rect"] = sub.rect;
          s["pivot"] = sub.pivot;
        } else {
          s["entry"] = sub.entry;
        }
        subs.push_back(std::move(s));
      }
      item["sub"] = std::move(subs);
    }
    assets.push_back(std::move(item));
  }
  json root = {{"format", ArchiveIndex::kFormatVersion}, {"assets", std::move(assets)}};
  // Object keys come out sorted, so equal indexes give identical text. dump throws if a string is
  // not valid UTF-8.
  return root.dump(1, '\t') + "\n";
}

std::optional<BundleManifestData> ParseBundleManifest(std::string_view text, std::string& error) {
  auto parsed = ParseArchiveJson(text, "manifest", 8, error);
  if (!parsed) return std::nullopt;
  const json& root = *parsed;
  if (!FormatIs(root, 1)) {
    error = "manifest is not a JSON object of format 1";
    return std::nullopt;
  }
  const json& bundles = root.value("bundles", json());
  if (!bundles.is_array() || bundles.size() > ArchiveLimits::kMaxAssets) {
    error = "manifest has no valid bundle list";
    return std::nullopt;
  }
  BundleManifestData manifest;
  std::unordered_set<std::string> seen;
  for (const json& item : bundles) {
    BundleManifestData::Bundle bundle;
    if (!item.is_object() || !ValidName(item.value("name", json()), bundle.name)) {
      error = "manifest bundle without a valid name";
      return std::nullopt;
    }
    if (!seen.insert(bundle.name).second) {
      error = fmt::format("manifest lists '{}' twice", bundle.name);
      return std::nullopt;
    }
    // Unlike a missing bundle list, a missing dependency list is accepted and means none. The
    // names are kept in file order and need not appear as bundles themselves.
    const json& deps = item.value("dependencies", json::array());
    if (!deps.is_array() || deps.size() > ArchiveLimits::kMaxAssets) {
      error = fmt::format("manifest bundle '{}' has an invalid dependency list", bundle.name);
      return std::nullopt;
    }
    for (const json& dep : deps) {
      std::string name;
      if (!ValidName(dep, name)) {
        error = fmt::format("manifest bundle '{}' has an invalid dependency", bundle.name);
        return std::nullopt;
      }
      bundle.dependencies.push_back(std::move(name));
    }
    manifest.bundles.push_back(std::move(bundle));
  }
  return manifest;
}

std::string WriteBundleManifest(const BundleManifestData& manifest) {
  json bundles = json::array();
  // Since `bundles` is an array, each braced pair list is appended as one object with two keys.
  for (const auto& bundle : manifest.bundles)
    bundles.push_back({{"name", bundle.name}, {"dependencies", bundle.dependencies}});
  json root = {{"format", 1}, {"bundles", std::move(bundles)}};
  return root.dump(1, '\t') + "\n";
}

}  // namespace engine

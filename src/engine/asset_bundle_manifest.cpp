/*
 * Parses manifest text once into an asset, then answers each query by a linear walk over the
 * parsed bundles, returning copies.
 */
#include "engine/asset_bundle_manifest.h"

#include "engine/log.h"

namespace engine {

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Parse(std::string name, std::string_view text) {
  std::string error;
  auto data = ParseBundleManifest(text, error);
  if (!data) {
    log::Error("manifest {} unreadable: {}", name, error);
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<AssetBundleManifest>(new AssetBundleManifest(std::move(name), std::move(*data)));
}

AssetBundleManifest::AssetBundleManifest(std::string name, BundleManifestData data)
    : Asset(std::move(name)), data_(std::move(data)) {}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  for (const auto& bundle : data_.bundles)
    names.push_back(bundle.name);
  return names;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
  // The first entry with this name wins; its stored list already includes indirect dependencies,
  // so nothing is followed further.
  for (const auto& entry : data_.bundles)
    if (entry.name == bundle) return entry.dependencies;
  return {};
}

}  // namespace engine

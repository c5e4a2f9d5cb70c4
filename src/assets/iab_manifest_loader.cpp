/*
 * Opens the platform's manifest archive in one blocking call and keeps its manifest object, from
 * which dependency lookups are answered, so LoadManifest has to run before them.
 */
#include "assets/iab_manifest_loader.h"

#include <filesystem>

#include "engine/log.h"
#include "hotupdate/path_tools.h"

namespace assets {

IABManifestLoader& IABManifestLoader::Instance() {
  static IABManifestLoader instance;
  return instance;
}

IABManifestLoader::IABManifestLoader() : manifestPath(hotupdate::IPathTools::GetAssetBundlePath()) {}

void IABManifestLoader::LoadManifest() {
  std::string path =
      (std::filesystem::path(manifestPath) / hotupdate::IPathTools::GetPlatformFolderName()).string();
  std::string error;
  manifestLoader = engine::Archive::LoadFromFile(path, error);
  // Dropped before the result of the open is known, so a failed reload leaves no dependencies
  // instead of stale ones.
  assetManifest.reset();
  if (!manifestLoader) {
    engine::log::Error("manifest {} cannot be opened: {}", path, error);
  } else {
    // The cast gives null for an object of another type too, so that case is logged like a missing
    // manifest.
    assetManifest = std::dynamic_pointer_cast<engine::AssetBundleManifest>(
        manifestLoader->LoadAsset(engine::kManifestAsset));
    if (!assetManifest) engine::log::Error("manifest {} holds no {}", path, engine::kManifestAsset);
  }
  isLoadFinish = true;
}

std::vector<std::string> IABManifestLoader::GetDependence(const std::string& name) const {
  return assetManifest ? assetManifest->GetAllDependencies(name) : std::vector<std::string>{};
}

void IABManifestLoader::UnloadManifest() {
  if (manifestLoader) manifestLoader->Unload(true);
}

}  // namespace assets

#pragma once
// The process-wide reader of the platform manifest: which archives each archive depends on.

#include <memory>
#include <string>
#include <vector>

#include "engine/archive.h"

namespace assets {

class IABManifestLoader {
 public:
  // The single instance, created on first use with the bundle root of that moment as its path.
  static IABManifestLoader& Instance();

  // Opens the manifest archive (named by the platform word, inside manifestPath) synchronously and reads
  // its "AssetBundleManifest". A missing or unreadable manifest logs an error and leaves every dependency
  // list empty; either way isLoadFinish is set, so loads waiting on it go on.
  void LoadManifest();
  // Every archive `name` depends on, directly or indirectly, in the manifest's order.
  std::vector<std::string> GetDependence(const std::string& name) const;
  // Unloads the manifest archive and every object read from it; isLoadFinish stays set.
  void UnloadManifest();
  void SetManifestPath(std::string path) { manifestPath = std::move(path); }
  bool IsLoadFinish() const { return isLoadFinish; }

  std::shared_ptr<engine::AssetBundleManifest> assetManifest;
  std::string manifestPath;
  bool isLoadFinish = false;
  std::shared_ptr<engine::Archive> manifestLoader;

 private:
  IABManifestLoader();
};

}  // namespace assets

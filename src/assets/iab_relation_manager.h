#pragma once
// The record of one archive: its loader, the archives it depends on and the archives that loaded it as
// a dependency (its referrers).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/iab_loader.h"
#include "assets/iab_types.h"
#include "engine/routine.h"

namespace assets {

class IABRelationManager : public std::enable_shared_from_this<IABRelationManager> {
 public:
  IABRelationManager() = default;

  // Sets up the loader: bundle and scene names, the path of `bundle` inside the bundle root (a name that
  // would leave the root gets no path, so its open fails with a log line), `progress`, and a finish
  // callback bound to BundleLoadFinish.
  void Initial(std::string sceneName, std::string bundle, LoaderProgress progress);
  // Runs the loader's CommonLoad to its end; the record stays alive while it runs.
  engine::Routine LoadAssetBundle();
  void BundleLoadFinish(const std::string& bundleName);
  bool IsBundleLoadFinish() const { return IsLoadFinish; }

  void AddReference(std::string bundleName) { referBundle.push_back(std::move(bundleName)); }
  const std::vector<std::string>& GetReference() const { return referBundle; }
  // Removes every occurrence of the name; true (after Dispose) when no referrer is left.
  bool RemoveReference(std::string_view bundleName);
  void SetDependence(const std::vector<std::string>& names);
  const std::vector<std::string>& GetDependence() const { return dependenceBundle; }
  void RemoveDependence(std::string_view name);
  // Unloads the archive (objects already read stay) and forgets the reader; IsLoadFinish stays.
  void Dispose();

  AssetPtr GetSingleResource(std::string_view name);
  AssetList GetMutiResources(std::string_view name);
  const std::string& GetBundleName() const { return theBundleName; }
  const LoaderProgress& GetProgress() const { return loaderProgress; }
  void DebuggerAsset();

  std::vector<std::string> dependenceBundle;
  std::unique_ptr<IABLoader> assetLoader;
  LoaderProgress loaderProgress;
  std::string theBundleName;
  std::vector<std::string> referBundle;
  bool IsLoadFinish = false;
};

}  // namespace assets

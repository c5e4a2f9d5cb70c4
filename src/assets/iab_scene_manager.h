#pragma once
// One scene's name table (logical bundle name -> bundle file name) in front of its IABManager. A name is
// translated when the table has it; the release-all operations act on the process-wide tables, so they
// release what every scene loaded.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "assets/iab_manager.h"
#include "assets/iab_types.h"
#include "engine/routine.h"

namespace assets {

class IABSceneManager {
 public:
  explicit IABSceneManager(std::string sceneName) : abManager(std::move(sceneName)) {}

  // Replaces the table with the scene record `fileName` of the record bundle.
  void ReadConfiger(std::string_view fileName);
  // The bundle file name, or none when the table lacks the name.
  std::optional<std::string> GetBundleRelateName(std::string_view bundleName) const;

  // Logical names in; "Don't contain the bundle:" + name and false/none for names the table lacks.
  bool LoadAsset(const std::string& sceneName, std::string_view bundleName, const LoaderProgress& progress,
                 const LoadAssetBundleCallBack& callBack);
  // `bundleName` is already a bundle file name.
  engine::Routine LoadAssetSys(std::string bundleName) const {
    return abManager.LoadAssetBundles(std::move(bundleName));
  }
  AssetPtr GetSingleResource(std::string_view bundleName, std::string_view resName);
  AssetList GetMutiResources(std::string_view bundleName, std::string_view resName);
  void DisposeResObj(std::string_view bundleName, std::string_view res);
  void DisposeBundleRes(std::string_view bundleName);
  void DisposeAllRes();
  // Quiet for names the table lacks.
  void DisposeBundle(std::string_view bundleName);
  void DisposeAllBundle();
  void DisposeAllBundleAndRes();
  // Takes a bundle file name, untranslated.
  bool IsCached(std::string_view bundleName) const;
  bool IsLoadingFinish(std::string_view bundleName) const;
  bool IsLoadingAssetBundle(std::string_view bundleName) const;
  void DebugAllAsset();

  IABManager abManager;
  std::map<std::string, std::string, std::less<>> allAsset;

 private:
  const std::string* Translate(std::string_view bundleName) const;
};

}  // namespace assets

#pragma once
// Loads archives after their dependencies, answers object reads from a cache, and releases objects and
// archives by name. One IABManager per scene; the relation table and the object cache are process-wide,
// so every IABManager sees and changes the same two tables. Names are bundle file names. Main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_obj.h"
#include "assets/iab_relation_manager.h"
#include "assets/iab_types.h"
#include "assets/object_cache.h"
#include "assets/ordered_table.h"
#include "engine/routine.h"

namespace assets {

class IABManager {
 public:
  explicit IABManager(std::string tmpSceneName) : sceneName(std::move(tmpSceneName)) {}
  const std::string& GetSceneName() const { return sceneName; }

  // Registers a record for `bundleName` and calls `callBack(sceneName, bundleName)`, whose owner starts
  // LoadAssetBundles. False, with the log line "IABManager have contain bundle name ==" + name, when the
  // name already has a record.
  bool LoadAssetBundle(const std::string& sceneName, const std::string& bundleName,
                       const LoaderProgress& progress, const LoadAssetBundleCallBack& callBack);
  // Frame routines. They keep no reference to this IABManager, which may go before they end.
  engine::Routine LoadAssetBundles(std::string bundleName) const;
  static engine::Routine LoadAssetBundleDependences(std::string sceneName, std::string bundleName,
                                                    std::string refName, LoaderProgress progress);

  static std::vector<std::string> GetDependences(const std::string& bundleName);
  static bool IsLoadingAssetBundle(std::string_view bundleName);
  // Logs "IABRelation no contain bundle==" + name and answers false for a name without a record.
  static bool IsLoadingFinish(std::string_view bundleName);
  static bool IsCached(std::string_view bundleName);
  // The object cache holds an answer for (bundle, resource), a remembered miss included.
  static bool IsCached(std::string_view bundleName, std::string_view resName);

  static AssetPtr GetSingleResource(std::string_view bundleName, std::string_view resName);
  static AssetList GetMutiResources(std::string_view bundleName, std::string_view resName);

  static void DisposeResObj(std::string_view bundleName, std::string_view resName);
  static void DisposeResObj(std::string_view bundleName);
  static void DisposeAllObj();
  static void DisposeBundle(std::string_view bundleName);
  static void DisposeAllBundle();
  static void DisposeAllBundleAndRes();
  static void DebugAssetBundle(std::string_view bundleName);

  // The process-wide tables.
  static OrderedTable<std::shared_ptr<IABRelationManager>>& LoadHelper();
  static ObjectCache& LoadObj();

 private:
  static engine::Routine LoadAssetBundlesOf(std::string sceneName, std::string bundleName);

  std::string sceneName;
};

}  // namespace assets

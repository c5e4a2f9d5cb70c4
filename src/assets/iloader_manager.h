#pragma once
// The loader facade: the one component that owns the scene managers, runs the frame routines that load
// archives, and answers by scene, logical bundle name and resource name. NativeResLoader (the asset
// messages) is its caller. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/iab_scene_manager.h"
#include "assets/iab_types.h"
#include "assets/ordered_table.h"
#include "engine/component.h"

namespace assets {

class ILoaderManager : public engine::Component {
  ENGINE_COMPONENT(ILoaderManager)

 public:
  // The live component, or nullptr.
  static ILoaderManager* Instance();

  // Sets Instance, opens the platform manifest and logs "load manifest finished".
  void Awake() override;
  // Drops every scene manager (archives and cached objects stay) and forces a full collection.
  void OnDestroy() override;

  // Registers the scene, reading its record, unless it is registered already.
  void ReadConfig(const std::string& sceneName);
  // The operations below that need a registered scene answer false or none, with the warning
  // "scene is not registered:" + scene, for one that is not (NativeResLoader always registers first).
  bool LoadAsset(const std::string& sceneName, std::string_view bundleName, const LoaderProgress& progress);
  // Starts LoadAssetSys of the scene's manager on this component; "bundle name is not contain :" +
  // bundle when the scene is not registered.
  void LoadCallBack(const std::string& sceneName, const std::string& bundleName);
  bool IsCached(std::string_view sceneName, std::string_view bundleName) const;
  std::optional<std::string> GetBundleRelateName(std::string_view sceneName,
                                                 std::string_view bundleName) const;

  AssetPtr GetSingleResource(std::string_view sceneName, std::string_view bundleName,
                             std::string_view resName);
  AssetList GetMutiResources(std::string_view sceneName, std::string_view bundleName,
                             std::string_view resName);

  void UnLoadResObj(std::string_view sceneName, std::string_view bundleName, std::string_view res);
  void UnLoadBundleResObjs(std::string_view sceneName, std::string_view bundleName);
  // Every cached object of every scene.
  void UnLoadAllResObjs(std::string_view sceneName);
  void UnLoadAssetBundle(std::string_view sceneName, std::string_view bundleName);
  // Releases every archive of every scene, then unregisters this scene.
  void UnLoadAllAssetBundle(std::string_view sceneName);
  void UnLoadAllAssetBundleAndResObjs(std::string_view sceneName);
  void DebugAllAssetBundle(std::string_view sceneName);

  // False, without a log line, for a scene that is not registered.
  bool IsLoadingBundleFinish(std::string_view sceneName, std::string_view bundleName) const;
  // Registers the scene when needed, then asks whether the bundle has a relation record.
  bool IsLoadingAssetBundle(const std::string& sceneName, std::string_view bundleName);

  bool IsRegistered(std::string_view sceneName) const { return loadManager.Contains(sceneName); }

 private:
  IABSceneManager* Scene(std::string_view sceneName) const;
  IABSceneManager* RegisteredScene(std::string_view sceneName) const;  // logs when absent
  static void ForceReclaim();

  OrderedTable<std::unique_ptr<IABSceneManager>> loadManager;
};

}  // namespace assets

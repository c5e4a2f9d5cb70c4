/*
 * Routes requests to the manager of their scene, found by name in loadManager, which owns it. A
 * load goes down through LoadAsset with a callback and comes back through LoadCallBack, which runs
 * the archive's loading routine on this component. Queries and releases look the scene up and pass
 * the call on. The two operations that release all archives also collect Lua garbage and
 * unregister the scene, so its next registration reads the record again.
 */
#include "assets/iloader_manager.h"

#include <lua.hpp>

#include "assets/iab_manifest_loader.h"
#include "engine/log.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace assets {

namespace {

ILoaderManager* instance = nullptr;

}  // namespace

ILoaderManager* ILoaderManager::Instance() {
  return instance;
}

void ILoaderManager::Awake() {
  instance = this;
  IABManifestLoader::Instance().LoadManifest();
  engine::log::Info("load manifest finished");
}

void ILoaderManager::OnDestroy() {
  loadManager.Clear();
  ForceReclaim();
  // A newer component may have taken the pointer over in its own Awake; the test keeps the end of
  // an older one from clearing it.
  if (instance == this) instance = nullptr;
}

// Memory here goes when its last holder lets go; what can still hold released objects is the Lua side
// (userdata not yet collected), so a full collection there is this engine's forced reclamation.
void ILoaderManager::ForceReclaim() {
  if (script::MainEnv::Exists()) lua_gc(script::MainEnv::Get().State(), LUA_GCCOLLECT);
}

// The pointer stays owned by loadManager and dies with Clear or the Erase of its scene, so it must
// not be kept past either.
IABSceneManager* ILoaderManager::Scene(std::string_view sceneName) const {
  auto* found = loadManager.Find(sceneName);
  return found ? found->get() : nullptr;
}

IABSceneManager* ILoaderManager::RegisteredScene(std::string_view sceneName) const {
  IABSceneManager* scene = Scene(sceneName);
  if (!scene) engine::log::Warning("scene is not registered:{}", sceneName);
  return scene;
}

void ILoaderManager::ReadConfig(const std::string& sceneName) {
  if (loadManager.Contains(sceneName)) return;
  auto scene = std::make_unique<IABSceneManager>(sceneName);
  // The table is filled before the scene is inserted, so a throw while reading leaves no
  // half-built scene registered. The scene name doubles as the record's file name.
  scene->ReadConfiger(sceneName);
  loadManager.Insert(sceneName, std::move(scene));
}

bool ILoaderManager::LoadAsset(const std::string& sceneName, std::string_view bundleName,
                               const LoaderProgress& progress) {
  IABSceneManager* scene = RegisteredScene(sceneName);
  if (!scene) return false;
  // The callback tests a Ref instead of using a bare this, so a call that arrives after the
  // component is gone does nothing.
  engine::Ref<ILoaderManager> self(this);
  return scene->LoadAsset(sceneName, bundleName, progress,
                          [self](const std::string& s, const std::string& b) {
                            if (self) self->LoadCallBack(s, b);
                          });
}

void ILoaderManager::LoadCallBack(const std::string& sceneName, const std::string& bundleName) {
  IABSceneManager* scene = Scene(sceneName);
  if (!scene) {
    engine::log::Warning("bundle name is not contain :{}", bundleName);
    return;
  }
  // LoadAssetSys does not translate, so the name that arrives here must already be the bundle file
  // name.
  StartRoutine(scene->LoadAssetSys(bundleName));
}

// The bundle name goes down untranslated: pass the bundle file name here, not the logical name the
// resource calls take.
bool ILoaderManager::IsCached(std::string_view sceneName, std::string_view bundleName) const {
  IABSceneManager* scene = RegisteredScene(sceneName);
  return scene && scene->IsCached(bundleName);
}

std::optional<std::string> ILoaderManager::GetBundleRelateName(std::string_view sceneName,
                                                               std::string_view bundleName) const {
  IABSceneManager* scene = RegisteredScene(sceneName);
  return scene ? scene->GetBundleRelateName(bundleName) : std::nullopt;
}

AssetPtr ILoaderManager::GetSingleResource(std::string_view sceneName, std::string_view bundleName,
                                           std::string_view resName) {
  if (IABSceneManager* scene = Scene(sceneName)) return scene->GetSingleResource(bundleName, resName);
  engine::log::Warning("sceneName is:{} bundle name is:{} is not load", sceneName, bundleName);
  return nullptr;
}

AssetList ILoaderManager::GetMutiResources(std::string_view sceneName, std::string_view bundleName,
                                           std::string_view resName) {
  if (IABSceneManager* scene = Scene(sceneName)) return scene->GetMutiResources(bundleName, resName);
  engine::log::Warning("sceneName is:{} bundle name is:{} is not load", sceneName, bundleName);
  return {};
}

void ILoaderManager::UnLoadResObj(std::string_view sceneName, std::string_view bundleName,
                                  std::string_view res) {
  if (IABSceneManager* scene = Scene(sceneName)) scene->DisposeResObj(bundleName, res);
}

void ILoaderManager::UnLoadBundleResObjs(std::string_view sceneName, std::string_view bundleName) {
  if (IABSceneManager* scene = Scene(sceneName)) scene->DisposeBundleRes(bundleName);
}

void ILoaderManager::UnLoadAllResObjs(std::string_view sceneName) {
  // The scene is only the way in to a process-wide cache; with an unregistered name nothing is
  // released.
  if (IABSceneManager* scene = Scene(sceneName)) scene->DisposeAllRes();
}

void ILoaderManager::UnLoadAssetBundle(std::string_view sceneName, std::string_view bundleName) {
  if (IABSceneManager* scene = Scene(sceneName)) scene->DisposeBundle(bundleName);
}

void ILoaderManager::UnLoadAllAssetBundle(std::string_view sceneName) {
  IABSceneManager* scene = Scene(sceneName);
  if (!scene) return;
  scene->DisposeAllBundle();
  ForceReclaim();
  // Erase comes last because it destroys the manager that scene points to. Other scenes stay
  // registered although their archives were released too.
  loadManager.Erase(std::string(sceneName));
}

void ILoaderManager::UnLoadAllAssetBundleAndResObjs(std::string_view sceneName) {
  IABSceneManager* scene = Scene(sceneName);
  if (!scene) return;
  scene->DisposeAllBundleAndRes();
  ForceReclaim();
  loadManager.Erase(std::string(sceneName));
}

void ILoaderManager::DebugAllAssetBundle(std::string_view sceneName) {
  if (IABSceneManager* scene = Scene(sceneName)) scene->DebugAllAsset();
}

bool ILoaderManager::IsLoadingBundleFinish(std::string_view sceneName, std::string_view bundleName) const {
  IABSceneManager* scene = Scene(sceneName);
  return scene && scene->IsLoadingFinish(bundleName);
}

bool ILoaderManager::IsLoadingAssetBundle(const std::string& sceneName, std::string_view bundleName) {
  ReadConfig(sceneName);
  // ReadConfig has just made sure the scene exists, so the result needs no null test.
  return Scene(sceneName)->IsLoadingAssetBundle(bundleName);
}

}  // namespace assets

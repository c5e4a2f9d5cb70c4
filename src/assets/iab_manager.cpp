/*
 * Keeps two process-wide tables, the archive records and the objects already read, both keyed by
 * bundle name. Loading takes two steps: LoadAssetBundle registers a record and hands over to the
 * callback, then the LoadAssetBundles routine waits for the manifest, loads the dependencies one
 * after another and opens the archive last. Reads try the object cache before the record. Archives
 * and objects are released separately, and an archive goes only when no other archive refers to
 * it.
 */
#include "assets/iab_manager.h"

#include "assets/iab_manifest_loader.h"
#include "engine/assets.h"
#include "engine/log.h"

namespace assets {

OrderedTable<std::shared_ptr<IABRelationManager>>& IABManager::LoadHelper() {
  static OrderedTable<std::shared_ptr<IABRelationManager>> loadHelper;
  return loadHelper;
}

ObjectCache& IABManager::LoadObj() {
  static ObjectCache loadObj;
  return loadObj;
}

bool IABManager::LoadAssetBundle(const std::string& scene, const std::string& bundleName,
                                 const LoaderProgress& progress, const LoadAssetBundleCallBack& callBack) {
  if (LoadHelper().Contains(bundleName)) {
    engine::log::Warning("IABManager have contain bundle name =={}", bundleName);
    return false;
  }
  auto record = std::make_shared<IABRelationManager>();
  record->Initial(scene, bundleName, progress);
  LoadHelper().Insert(bundleName, std::move(record));
  // Called after the insert, because a load routine started from here looks the record up by name
  // and ends without loading when it finds none.
  if (callBack) callBack(scene, bundleName);
  return true;
}

namespace {

// Compares the record itself and not just the name: while a routine was suspended, the name may
// have been released and registered again, and the new record belongs to another load.
bool StillRegistered(std::string_view name, const std::shared_ptr<IABRelationManager>& record) {
  auto* entry = IABManager::LoadHelper().Find(name);
  return entry && *entry == record;
}

}  // namespace

engine::Routine IABManager::LoadAssetBundles(std::string bundleName) const {
  return LoadAssetBundlesOf(sceneName, std::move(bundleName));
}

engine::Routine IABManager::LoadAssetBundlesOf(std::string scene, std::string bundleName) {
  // Checked once per frame. A manifest that failed to open sets the flag too, so the load then
  // goes on with an empty dependency list.
  while (!IABManifestLoader::Instance().isLoadFinish)
    co_await engine::NextFrame{};
  auto* found = LoadHelper().Find(bundleName);
  if (!found) co_return;                                // released before the manifest was there
  std::shared_ptr<IABRelationManager> record = *found;  // kept alive while it loads, even if released
  record->SetDependence(GetDependences(bundleName));
  // A copy: the record's list may change while its dependencies load.
  std::vector<std::string> dependencies = record->GetDependence();
  for (const auto& dependency : dependencies) {
    // Released meanwhile: loading more of its dependencies would only leave records nobody releases.
    if (!StillRegistered(bundleName, record)) co_return;
    co_await LoadAssetBundleDependences(scene, dependency, bundleName, record->GetProgress());
  }
  co_await record->LoadAssetBundle();
}

engine::Routine IABManager::LoadAssetBundleDependences(std::string scene, std::string bundleName,
                                                       std::string refName, LoaderProgress progress) {
  // An existing record only gains a referrer; its load is neither started again nor awaited here.
  // This also ends a dependency cycle: if A needs B and B needs A, the record of A is already in
  // the table when B asks for it.
  if (auto* existing = LoadHelper().Find(bundleName)) {
    if (!refName.empty()) (*existing)->AddReference(refName);
    co_return;
  }
  auto record = std::make_shared<IABRelationManager>();
  record->Initial(scene, bundleName, std::move(progress));
  // The referrer is entered before the record becomes visible in the table, so a DisposeBundle of
  // this name during the load finds it in use and keeps it.
  if (!refName.empty()) record->AddReference(refName);
  LoadHelper().Insert(bundleName, std::move(record));
  co_await LoadAssetBundlesOf(scene, bundleName);
}

std::vector<std::string> IABManager::GetDependences(const std::string& bundleName) {
  return IABManifestLoader::Instance().GetDependence(bundleName);
}

bool IABManager::IsLoadingAssetBundle(std::string_view bundleName) {
  return LoadHelper().Contains(bundleName);
}

bool IABManager::IsLoadingFinish(std::string_view bundleName) {
  auto* record = LoadHelper().Find(bundleName);
  if (!record) {
    engine::log::Warning("IABRelation no contain bundle=={}", bundleName);
    return false;
  }
  return (*record)->IsBundleLoadFinish();
}

bool IABManager::IsCached(std::string_view bundleName) {
  return LoadObj().Contains(bundleName);
}

bool IABManager::IsCached(std::string_view bundleName, std::string_view resName) {
  return LoadObj().Get(bundleName, resName) != nullptr;
}

AssetPtr IABManager::GetSingleResource(std::string_view bundleName, std::string_view resName) {
  // A remembered miss is a list with one null entry, so it is not empty and is answered here as
  // null without asking the archive again.
  if (const AssetList* objs = LoadObj().Get(bundleName, resName); objs && !objs->empty())
    return objs->front();
  auto* record = LoadHelper().Find(bundleName);
  if (!record) return nullptr;
  AssetPtr object = (*record)->GetSingleResource(resName);
  // Remembered even when empty: later reads of the name answer none until it is released.
  LoadObj().Add(bundleName, std::string(resName), AssetObj(AssetList{object}));
  return object;
}

AssetList IABManager::GetMutiResources(std::string_view bundleName, std::string_view resName) {
  if (const AssetList* objs = LoadObj().Get(bundleName, resName)) return *objs;
  auto* record = LoadHelper().Find(bundleName);
  if (!record) return {};
  AssetList objects = (*record)->GetMutiResources(resName);
  // Unlike a single read, an empty result is not remembered, so the next call asks the archive
  // again.
  if (objects.empty()) return {};
  if (LoadObj().Add(bundleName, std::string(resName), AssetObj(objects)))
    engine::log::Info("load obj add:{}", bundleName);
  return objects;
}

void IABManager::DisposeResObj(std::string_view bundleName, std::string_view resName) {
  engine::log::Info("11begin remove load obj:{}", bundleName);
  if (!LoadObj().Contains(bundleName)) return;
  LoadObj().ReleaseResObj(bundleName, resName);
  // An entry left without resource names is removed, so that IsCached for the bundle answers false
  // again.
  if (LoadObj().Find(bundleName)->IsEmpty()) {
    LoadObj().Erase(bundleName);
    engine::log::Info("11remvoe load obj:{}", bundleName);
  }
}

void IABManager::DisposeResObj(std::string_view bundleName) {
  engine::log::Info("22begin remove load obj:{}", bundleName);
  if (LoadObj().Contains(bundleName)) {
    LoadObj().ReleaseAllResObj(bundleName);
    if (LoadObj().Find(bundleName)->IsEmpty()) {
      LoadObj().Erase(bundleName);
      engine::log::Info("22remvoe load obj:{}", bundleName);
    }
  }
  // Dropping a template's entry does not free it, so this sweep is what reclaims it. It runs even
  // when nothing was cached for the name; the overload for one resource leaves it out.
  engine::Assets::UnloadUnusedAssets();
}

void IABManager::DisposeAllObj() {
  for (const auto& name : LoadObj().Keys())
    DisposeResObj(name);
  LoadObj().Clear();
}

// Takes this archive off the referrers of each dependency and releases those left with none, then
// the archive itself if nothing refers to it. Objects read from it stay in the object cache until
// DisposeResObj or DisposeAllObj.
void IABManager::DisposeBundle(std::string_view bundleView) {
  std::string bundleName(bundleView);  // the caller's text may belong to an entry that goes below
  auto* found = LoadHelper().Find(bundleName);
  if (!found) return;
  std::shared_ptr<IABRelationManager> record = *found;  // the table entry may go during the recursion
  std::vector<std::string> dependencies = record->GetDependence();
  // Example: A depends on B and C, and B on C, so B has the referrer A, and C has B and A.
  // Releasing A empties B's list; the recursion into B takes B off C, which A still holds. The
  // next turn takes A off C, and C goes too.
  for (const auto& dependency : dependencies) {
    auto* dep = LoadHelper().Find(dependency);
    if (dep && (*dep)->RemoveReference(bundleName)) DisposeBundle(dependency);
  }
  if (record->GetReference().empty()) {
    // For a dependency reached by recursion, RemoveReference has already disposed the record; the
    // second call finds no reader and does nothing more.
    record->Dispose();
    LoadHelper().Erase(bundleName);
    engine::log::Info("load helper remove bundle name is:{}", bundleName);
  }
}

void IABManager::DisposeAllBundle() {
  for (const auto& name : LoadHelper().Keys())
    DisposeBundle(name);
}

// Closing an archive leaves its objects loaded, so they can still be released from the cache
// afterwards.
void IABManager::DisposeAllBundleAndRes() {
  DisposeAllBundle();
  DisposeAllObj();
}

void IABManager::DebugAssetBundle(std::string_view bundleName) {
  if (auto* record = LoadHelper().Find(bundleName)) (*record)->DebuggerAsset();
}

}  // namespace assets

/*
 * Translates the bundle names its callers use into bundle file names and passes the requests on to
 * IABManager. ReadConfiger fills the name map and has to run first, since a name missing from it
 * is refused. The tables behind these calls are shared by the whole process, so the calls that
 * dispose everything also reach archives and objects loaded for other scenes.
 */
#include "assets/iab_scene_manager.h"

#include "engine/log.h"
#include "hotupdate/calculate_tools.h"

namespace assets {

namespace {

void LogUnknown(std::string_view bundleName) {
  engine::log::Warning("Don't contain the bundle:{}", bundleName);
}

}  // namespace

// Replaces the map instead of adding to it: names from an earlier record are forgotten, and an
// empty record leaves every name unknown.
void IABSceneManager::ReadConfiger(std::string_view fileName) {
  auto record = hotupdate::CalculateTools::ReadRecord(fileName);
  allAsset.clear();
  allAsset.insert(record.begin(), record.end());
}

// The pointer leads into allAsset and is valid only until the map is cleared or refilled, so
// callers use it at once and do not keep it.
const std::string* IABSceneManager::Translate(std::string_view bundleName) const {
  auto it = allAsset.find(bundleName);
  return it == allAsset.end() ? nullptr : &it->second;
}

// Returns a copy, which stays valid when the map is refilled.
std::optional<std::string> IABSceneManager::GetBundleRelateName(std::string_view bundleName) const {
  const std::string* file = Translate(bundleName);
  return file ? std::optional<std::string>(*file) : std::nullopt;
}

bool IABSceneManager::LoadAsset(const std::string& sceneName, std::string_view bundleName,
                                const LoaderProgress& progress, const LoadAssetBundleCallBack& callBack) {
  const std::string* file = Translate(bundleName);
  if (!file) {
    LogUnknown(bundleName);
    return false;
  }
  // False from here means that the file already has a record; an unknown name has been answered
  // above.
  return abManager.LoadAssetBundle(sceneName, *file, progress, callBack);
}

AssetPtr IABSceneManager::GetSingleResource(std::string_view bundleName, std::string_view resName) {
  const std::string* file = Translate(bundleName);
  if (!file) {
    LogUnknown(bundleName);
    return nullptr;
  }
  return IABManager::GetSingleResource(*file, resName);
}

AssetList IABSceneManager::GetMutiResources(std::string_view bundleName, std::string_view resName) {
  const std::string* file = Translate(bundleName);
  if (!file) {
    LogUnknown(bundleName);
    return {};
  }
  return IABManager::GetMutiResources(*file, resName);
}

void IABSceneManager::DisposeResObj(std::string_view bundleName, std::string_view res) {
  if (const std::string* file = Translate(bundleName))
    IABManager::DisposeResObj(*file, res);
  else
    LogUnknown(bundleName);
}

// Releases every cached object of the archive and then sweeps unreferenced assets; the archive
// itself stays open.
void IABSceneManager::DisposeBundleRes(std::string_view bundleName) {
  if (const std::string* file = Translate(bundleName))
    IABManager::DisposeResObj(*file);
  else
    LogUnknown(bundleName);
}

void IABSceneManager::DisposeAllRes() {
  IABManager::DisposeAllObj();
}

void IABSceneManager::DisposeBundle(std::string_view bundleName) {
  // An unknown name is passed over without a log line here, unlike in the object releases above.
  if (const std::string* file = Translate(bundleName)) IABManager::DisposeBundle(*file);
}

void IABSceneManager::DisposeAllBundle() {
  IABManager::DisposeAllBundle();
  // From here on every name is unknown, so ReadConfiger must run again before the next LoadAsset.
  allAsset.clear();
}

void IABSceneManager::DisposeAllBundleAndRes() {
  IABManager::DisposeAllBundle();
  IABManager::DisposeAllObj();
  allAsset.clear();
}

bool IABSceneManager::IsCached(std::string_view bundleName) const {
  return IABManager::IsCached(bundleName);
}

bool IABSceneManager::IsLoadingFinish(std::string_view bundleName) const {
  if (const std::string* file = Translate(bundleName)) return IABManager::IsLoadingFinish(*file);
  engine::log::Warning("is not contain bundle:{}", bundleName);
  return false;
}

bool IABSceneManager::IsLoadingAssetBundle(std::string_view bundleName) const {
  if (const std::string* file = Translate(bundleName)) return IABManager::IsLoadingAssetBundle(*file);
  engine::log::Warning("{} not contain bundle:{}", abManager.GetSceneName(), bundleName);
  return false;
}

// Goes through every name in the map; files without a record, or whose load has not finished, list
// nothing.
void IABSceneManager::DebugAllAsset() {
  for (const auto& [logical, file] : allAsset)
    IABManager::DebugAssetBundle(file);
}

}  // namespace assets

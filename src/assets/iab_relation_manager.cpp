/*
 * Joins one archive's loader with the names of its dependencies and referrers. Initial must come
 * first, since it creates the loader that the other calls use. Reads are let through once the
 * finish callback has set IsLoadFinish, and losing the last referrer disposes the loader.
 */
#include "assets/iab_relation_manager.h"

#include <algorithm>

#include "engine/log.h"
#include "hotupdate/path_tools.h"

namespace assets {

void IABRelationManager::Initial(std::string sceneName, std::string bundle, LoaderProgress progress) {
  IsLoadFinish = false;
  // Copied before the move below, because IABManager hands this callback on to the records of the
  // dependencies.
  loaderProgress = progress;
  theBundleName = bundle;
  // The loader belongs to this record, so the callback cannot outlive it.
  assetLoader = std::make_unique<IABLoader>(std::move(progress),
                                            [this](const std::string& name) { BundleLoadFinish(name); });
  assetLoader->SetBundleName(bundle);
  assetLoader->SetSceneName(std::move(sceneName));
  std::string root = hotupdate::IPathTools::GetAssetBundlePath();
  auto path = root.empty() ? std::nullopt : hotupdate::IPathTools::ResolveInside(root, bundle);
  assetLoader->SetBundlePath(path ? path->string() : std::string());
}

engine::Routine IABRelationManager::LoadAssetBundle() {
  // The table may drop this record while the routine is suspended; without this pointer the loader
  // could be destroyed under CommonLoad.
  auto self = shared_from_this();
  co_await assetLoader->CommonLoad();
}

void IABRelationManager::BundleLoadFinish(const std::string&) {
  IsLoadFinish = true;
}

bool IABRelationManager::RemoveReference(std::string_view bundleName) {
  // Runs backwards so that an erase does not shift entries still to be visited: removing A from
  // [A, B, A] erases index 2, then index 0, and leaves [B].
  for (auto i = referBundle.size(); i-- > 0;)
    if (referBundle[i] == bundleName) referBundle.erase(referBundle.begin() + static_cast<std::ptrdiff_t>(i));
  // The answer depends only on the list being empty, so a name that was never in an empty list
  // also gives true.
  if (!referBundle.empty()) return false;
  Dispose();
  return true;
}

void IABRelationManager::SetDependence(const std::vector<std::string>& names) {
  dependenceBundle.insert(dependenceBundle.end(), names.begin(), names.end());
}

void IABRelationManager::RemoveDependence(std::string_view name) {
  std::erase(dependenceBundle, name);
}

void IABRelationManager::Dispose() {
  if (assetLoader) assetLoader->Dispose();
}

AssetPtr IABRelationManager::GetSingleResource(std::string_view name) {
  // The flag stays set after a failed open or a Dispose; the loader then has no reader and answers
  // none itself.
  return assetLoader && IsLoadFinish ? assetLoader->GetSingleResource(name) : nullptr;
}

AssetList IABRelationManager::GetMutiResources(std::string_view name) {
  return assetLoader && IsLoadFinish ? assetLoader->GetMutiResources(name) : AssetList{};
}

void IABRelationManager::DebuggerAsset() {
  if (!assetLoader) {
    engine::log::Warning("asset load is null");
    return;
  }
  if (IsLoadFinish) assetLoader->DebuggerLoader();
}

}  // namespace assets

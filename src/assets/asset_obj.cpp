/*
 * Keeps loaded assets in named groups and unloads them on request. Releasing a group empties its
 * list from the back, then removes the name from the map. A list pointer from GetResObj therefore
 * must not be kept across a release of that name.
 */
#include "assets/asset_obj.h"

#include "engine/assets.h"
#include "engine/log.h"
#include "engine/template_asset.h"

namespace assets {

void AssetObj::ReleaseObj() {
  while (!objs.empty()) {
    AssetPtr& last = objs.back();
    // For a template, this reference is dropped before the sweep for unused assets, since holding
    // it would keep the template in use.
    if (last && dynamic_cast<const engine::TemplateAsset*>(last.get())) {
      last.reset();
      engine::Assets::UnloadUnusedAssets();
    } else if (last) {
      engine::Assets::Unload(*last);
    }
    objs.pop_back();
  }
}

AssetResObj::AssetResObj(std::string name, AssetObj first) {
  resObjs.Insert(std::move(name), std::move(first));
}

void AssetResObj::AddResObj(std::string name, AssetObj obj) {
  resObjs.Insert(std::move(name), std::move(obj));
}

const AssetList* AssetResObj::GetResObj(std::string_view name) const {
  const AssetObj* obj = resObjs.Find(name);
  return obj ? &obj->objs : nullptr;
}

void AssetResObj::ReleaseResObj(std::string_view name) {
  AssetObj* obj = resObjs.Find(name);
  if (!obj) {
    engine::log::Warning("release object name is not exit == {}", name);
    return;
  }
  obj->ReleaseObj();
  if (obj->IsEmpty()) resObjs.Erase(name);
}

void AssetResObj::ReleaseAllResObj() {
  for (const auto& name : resObjs.Keys())
    ReleaseResObj(name);
}

}  // namespace assets

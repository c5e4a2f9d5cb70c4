/*
 * Keeps cached objects in a table by bundle and resource, with an index of pointers to the lists
 * that table owns. Releases change the table first and then let Forget remove the index entries
 * whose lists are gone.
 */
#include "assets/object_cache.h"

namespace assets {

const AssetList* ObjectCache::Get(std::string_view bundle, std::string_view res) const {
  auto it = index_.find(View(bundle, res));
  return it == index_.end() ? nullptr : it->second;
}

bool ObjectCache::Add(std::string_view bundle, std::string res, AssetObj obj) {
  AssetResObj* entry = bundles_.Find(bundle);
  bool created = entry == nullptr;
  if (created)
    entry = &bundles_.Insert(std::string(bundle), AssetResObj(res, std::move(obj)));
  else
    entry->AddResObj(res, std::move(obj));
  // Node-based tables: the list stays where it is until its name is released.
  index_[Key(std::string(bundle), res)] = entry->GetResObj(res);
  return created;
}

// Call it after the table has changed: names the entry still holds keep their index entry, and a
// missing entry drops them all.
void ObjectCache::Forget(std::string_view bundle, const std::vector<std::string>& names) {
  const AssetResObj* entry = bundles_.Find(bundle);
  for (const auto& name : names)
    if (!entry || !entry->GetResObj(name))
      if (auto it = index_.find(View(bundle, name)); it != index_.end()) index_.erase(it);
}

void ObjectCache::ReleaseResObj(std::string_view bundle, std::string_view res) {
  AssetResObj* entry = bundles_.Find(bundle);
  if (!entry) return;
  entry->ReleaseResObj(res);
  Forget(bundle, {std::string(res)});
}

void ObjectCache::ReleaseAllResObj(std::string_view bundle) {
  AssetResObj* entry = bundles_.Find(bundle);
  if (!entry) return;
  auto names = entry->resObjs.Keys();
  entry->ReleaseAllResObj();
  Forget(bundle, names);
}

bool ObjectCache::Erase(std::string_view bundle) {
  const AssetResObj* entry = bundles_.Find(bundle);
  if (!entry) return false;
  // Collected before the erase, which destroys the only list of these names.
  auto names = entry->resObjs.Keys();
  // A copy, because the caller's view may point into the key being erased and Forget still needs
  // the name.
  std::string name(bundle);
  bundles_.Erase(name);
  Forget(name, names);
  return true;
}

void ObjectCache::Clear() {
  index_.clear();
  bundles_.Clear();
}

}  // namespace assets

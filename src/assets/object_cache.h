#pragma once
// The process-wide object cache of IABManager: bundle file name -> AssetResObj (resource name ->
// AssetObj). Besides the two levels it keeps one flat index by (bundle, resource), so that a cached read
// costs one hash lookup, not two; every change goes through this class, which keeps the index in step.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/asset_obj.h"
#include "assets/ordered_table.h"

namespace assets {

class ObjectCache {
 public:
  // The objects cached under (bundle, resource), or nullptr.
  const AssetList* Get(std::string_view bundle, std::string_view res) const;
  bool Contains(std::string_view bundle) const { return bundles_.Contains(bundle); }
  const AssetResObj* Find(std::string_view bundle) const { return bundles_.Find(bundle); }

  // Stores `obj` under a resource name new to the bundle. True when this made the bundle's entry.
  bool Add(std::string_view bundle, std::string res, AssetObj obj);
  // AssetResObj::ReleaseResObj / ReleaseAllResObj of the bundle's entry (which must exist).
  void ReleaseResObj(std::string_view bundle, std::string_view res);
  void ReleaseAllResObj(std::string_view bundle);
  bool Erase(std::string_view bundle);
  void Clear();

  std::vector<std::string> Keys() const { return bundles_.Keys(); }
  std::size_t Size() const { return bundles_.Size(); }
  bool Empty() const { return bundles_.Empty(); }

 private:
  using Key = std::pair<std::string, std::string>;
  using View = std::pair<std::string_view, std::string_view>;
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const View& key) const noexcept {
      std::size_t h = std::hash<std::string_view>{}(key.first);
      return h ^ (std::hash<std::string_view>{}(key.second) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    }
    std::size_t operator()(const Key& key) const noexcept { return (*this)(View(key.first, key.second)); }
  };
  struct KeyEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept {
      return std::string_view(a.first) == std::string_view(b.first) &&
             std::string_view(a.second) == std::string_view(b.second);
    }
  };
  // Drops the index entries of `bundle`'s names that its entry no longer holds.
  void Forget(std::string_view bundle, const std::vector<std::string>& names);

  OrderedTable<AssetResObj> bundles_;
  std::unordered_map<Key, const AssetList*, KeyHash, KeyEqual> index_;
};

}  // namespace assets

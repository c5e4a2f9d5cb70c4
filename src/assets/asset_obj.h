#pragma once
// The two levels of the object cache: the objects read for one resource name (AssetObj) and one
// archive's resource names (AssetResObj).

#include <string>
#include <string_view>

#include "assets/iab_types.h"
#include "assets/ordered_table.h"

namespace assets {

class AssetObj {
 public:
  explicit AssetObj(const AssetList& objects) : objs(objects) {}

  bool IsEmpty() const { return objs.empty(); }
  // Releases the objects from the last to the first: a template can't be unloaded on its own, so its
  // entry is only dropped and the engine sweeps unreferenced assets; any other object is unloaded from
  // the asset table; an empty entry (a remembered miss) is just removed. The list ends empty.
  void ReleaseObj();

  AssetList objs;
};

class AssetResObj {
 public:
  AssetResObj(std::string name, AssetObj first);

  // `name` must be new.
  void AddResObj(std::string name, AssetObj obj);
  // The object list of `name`, or nullptr.
  const AssetList* GetResObj(std::string_view name) const;
  // Logs "release object name is not exit == " + name when absent.
  void ReleaseResObj(std::string_view name);
  void ReleaseAllResObj();
  bool IsEmpty() const { return resObjs.Empty(); }

  OrderedTable<AssetObj> resObjs;
};

}  // namespace assets

#pragma once
// The asset loader's reply as the Lua host reads it (IDs 15000, 15004 and 15006).
//
// The asset module, which sits above this one, owns the reply record: its MsgAssetResBack derives from
// AssetReply and adds the operations that fill it. The host only reads these fields.

#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "framework/msg_base.h"

namespace lua {

class AssetReply : public framework::MsgBase {
 public:
  // The loaded objects: one entry (maybe none) for a single request; the asset and its sub-assets else.
  std::vector<std::shared_ptr<engine::Asset>> value;
  // Copied from the request.
  engine::Ref<engine::GameObject> parentObj;
  std::string objName;
  std::string data;
  std::string sceneName;
  std::string bundleName;
  std::string resName;
};

}  // namespace lua

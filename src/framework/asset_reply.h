#pragma once
// The asset loader's reply as its receivers read it (the Lua host's IDs 15000, 15004 and 15006).
//
// The asset module, which sits above every receiver, owns the reply record: its MsgAssetResBack derives
// from AssetReply and adds the operations that fill it. Receivers only read these fields.

#include <memory>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "framework/msg_base.h"

namespace framework {

class AssetReply : public MsgBase {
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

}  // namespace framework

#pragma once
// The asset loader's reply as its receivers read it (the Lua host's IDs 15000, 15004 and 15006).
//
// The asset module, which sits above every receiver, owns the reply record: its MsgAssetResBack derives
// from AssetReply and adds the operations that fill it. Receivers only read these fields.

#include <memory>
#include <vector>

#include "engine/asset.h"
#include "framework/asset_request.h"
#include "framework/msg_base.h"

namespace framework {

// The request's fields are copied whole from the request it answers (the bundle name the logical one).
class AssetReply : public MsgBase, public AssetRequest {
 public:
  // The loaded objects: one entry (maybe none) for a single request; the asset and its sub-assets else.
  std::vector<std::shared_ptr<engine::Asset>> value;
};

}  // namespace framework

#pragma once
// What an asset request asks for and what its reply carries back: one value, queued whole while its
// archive opens and copied whole into the reply, so the fields are named in one place.
//
// The request record (framework/msg_asset_res.h) and the reply (framework/asset_reply.h) both derive
// from it, which keeps the names scripts and receivers read on the records themselves.

#include <cstdint>
#include <string>

#include "engine/game_object.h"
#include "engine/object.h"

namespace framework {

struct AssetRequest {
  std::string sceneName;   // the scene whose name table translates bundleName
  std::string bundleName;  // logical bundle name
  std::string resName;     // asset name inside the archive
  std::uint16_t backMsgID = 0;
  bool isSingle = true;                       // one object, or the asset with all its sub-assets
  engine::Ref<engine::GameObject> parentObj;  // carried to the reply unchanged
  std::string objName;                        // carried to the reply unchanged
  std::string data;                           // carried to the reply unchanged; "" unless set afterwards
};

}  // namespace framework

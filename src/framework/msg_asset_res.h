#pragma once
// The asset request record (IDs 9001 to 9009): what to load or release, and where the reply goes.
//
// The asset module's NativeResLoader answers it (assets/native_res_loader.h). It lives with the bus's
// other shared records, beside the reply's base (framework/asset_reply.h), because the Lua host's tools
// and the hot-update module's script cache send it, and both sit below the asset module.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/game_object.h"
#include "engine/object.h"
#include "framework/asset_request.h"
#include "framework/msg_base.h"

namespace framework {

class MsgAssetRes : public MsgBase, public AssetRequest {
 public:
  MsgAssetRes(bool tmpIsSingle, std::uint16_t msgID, std::string tmpSceneName, std::string tmpBundleName,
              std::string tmpResName, std::uint16_t tmpBackMsgID,
              engine::Ref<engine::GameObject> tmpParentObj = {}, std::string tmpObjName = {})
      : MsgBase(msgID),
        AssetRequest{std::move(tmpSceneName),
                     std::move(tmpBundleName),
                     std::move(tmpResName),
                     tmpBackMsgID,
                     tmpIsSingle,
                     tmpParentObj,
                     std::move(tmpObjName),
                     {}} {}

  const AssetRequest& Request() const { return *this; }
};

}  // namespace framework

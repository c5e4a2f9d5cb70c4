#pragma once
// The asset request record (IDs 9001 to 9009): what to load or release, and where the reply goes.
//
// The asset module's NativeResLoader answers it (assets/native_res_loader.h). It lives with the bus's
// other shared records, beside the reply's base (framework/asset_reply.h), because the Lua host's tools
// and the hot-update module's script cache send it, and both sit below the asset module.

#include <cstdint>
#include <string>

#include "engine/game_object.h"
#include "engine/object.h"
#include "framework/msg_base.h"

namespace framework {

class MsgAssetRes : public MsgBase {
 public:
  std::string sceneName;   // the scene whose name table translates bundleName
  std::string bundleName;  // logical bundle name
  std::string resName;     // asset name inside the archive
  std::uint16_t backMsgID = 0;
  bool isSingle = true;                       // one object, or the asset with all its sub-assets
  engine::Ref<engine::GameObject> parentObj;  // carried to the reply unchanged
  std::string objName;                        // carried to the reply unchanged
  std::string data;                           // carried to the reply unchanged; "" unless set afterwards

  MsgAssetRes(bool tmpIsSingle, std::uint16_t msgID, std::string tmpSceneName, std::string tmpBundleName,
              std::string tmpResName, std::uint16_t tmpBackMsgID,
              engine::Ref<engine::GameObject> tmpParentObj = {}, std::string tmpObjName = {})
      : MsgBase(msgID),
        sceneName(std::move(tmpSceneName)),
        bundleName(std::move(tmpBundleName)),
        resName(std::move(tmpResName)),
        backMsgID(tmpBackMsgID),
        isSingle(tmpIsSingle),
        parentObj(tmpParentObj),
        objName(std::move(tmpObjName)) {}
};

}  // namespace framework

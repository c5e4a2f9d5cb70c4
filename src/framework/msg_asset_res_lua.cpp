/*
 * Binds the asset request record for scripts, with its constructor and every field of its own.
 */
#include "framework/lua_bindings.h"
#include "framework/msg_asset_res.h"
#include "script/class.h"

namespace framework {

// Scripts send the same asset requests the client's own parts do, through LuaInterface.SendToMsg.
void BindMsgAssetRes() {
  // The constructor types must keep the C++ order: isSingle comes first, then msgID, and backMsgID
  // is sixth. The field data is not a constructor argument, so a script sets it afterwards.
  script::Class<MsgAssetRes>("MsgAssetRes")
      .Base<MsgBase>()
      .Constructor<bool, std::uint16_t, std::string, std::string, std::string, std::uint16_t,
                   engine::Ref<engine::GameObject>, std::string>()
      .Field("sceneName", &MsgAssetRes::sceneName)
      .Field("bundleName", &MsgAssetRes::bundleName)
      .Field("resName", &MsgAssetRes::resName)
      .Field("backMsgID", &MsgAssetRes::backMsgID)
      .Field("isSingle", &MsgAssetRes::isSingle)
      .Field("parentObj", &MsgAssetRes::parentObj)
      .Field("objName", &MsgAssetRes::objName)
      .Field("data", &MsgAssetRes::data);
}

}  // namespace framework

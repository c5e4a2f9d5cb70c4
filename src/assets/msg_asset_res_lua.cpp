/*
 * Exposes the asset request record to Lua, so that a script can build one and reach its fields by
 * name.
 */
#include "assets/native_res_loader.h"
#include "assets/register.h"
#include "script/class.h"

namespace assets {

// Scripts send the same asset requests the client's own parts do, through LuaInterface.SendToMsg.
void BindMsgAssetRes() {
  // The constructor types stand in the order of the native parameters, because a script passes its
  // values by position: the flag first, then an ID.
  script::Class<MsgAssetRes>("MsgAssetRes")
      .Base<framework::MsgBase>()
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

}  // namespace assets

/*
 * Exposes the main Lua host to scripts: message delivery and sending, the loader setup of
 * CheckInit, and the scriptEnv property. RegistMsg and MyCustomLoader are not exposed.
 */
#include "engine/text_asset.h"
#include "lua/lua_interface.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

void BindLuaInterface() {
  script::Class<LuaInterface>("LuaInterface")
      .Method("ProcessEvent", &LuaInterface::ProcessEvent)
      .Method("CheckInit", &LuaInterface::CheckInit)
      .Method("SendToMsg", &LuaInterface::SendToMsg)
      .Method("SendLuaEventMsg", &LuaInterface::SendLuaEventMsg)
      .Method("ButtonClick", &LuaInterface::ButtonClick)
      .Property("scriptEnv", &LuaInterface::scriptEnv);
}

}  // namespace lua

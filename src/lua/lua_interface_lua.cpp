#include "engine/text_asset.h"
#include "lua/lua_interface.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

void BindLuaInterface() {
  script::Class<LuaInterface>("LuaInterface")
      .Base<framework::LuaBase>()
      .Method("ProcessEvent", &LuaInterface::ProcessEvent)
      .Method("CheckInit", &LuaInterface::CheckInit)
      .Method("SendToMsg", &LuaInterface::SendToMsg)
      .Method("SendLuaEventMsg", &LuaInterface::SendLuaEventMsg)
      .Method("ButtonClick", &LuaInterface::ButtonClick)
      .Property("scriptEnv", &LuaInterface::scriptEnv)
      .Field("luaScript", &LuaInterface::luaScript)
      .Field("injections", &LuaInterface::injections)
      .Field("numberInjections", &LuaInterface::numberInjections);
}

}  // namespace lua

#include "engine/text_asset.h"
#include "lua/lua_delay_action.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

void BindLuaDelayAction() {
  script::Class<LuaDelayAction>("LuaDelayAction")
      .Base<framework::LuaBase>()
      .Property("scriptEnv", &LuaDelayAction::scriptEnv)
      .Field("luaScript", &LuaDelayAction::luaScript)
      .Field("injections", &LuaDelayAction::injections);
}

}  // namespace lua

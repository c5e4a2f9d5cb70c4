/*
 * Exposes the component to scripts with just its environment table, as property scriptEnv.
 */
#include "engine/text_asset.h"
#include "lua/lua_delay_action.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

void BindLuaDelayAction() {
  script::Class<LuaDelayAction>("LuaDelayAction").Property("scriptEnv", &LuaDelayAction::scriptEnv);
}

}  // namespace lua

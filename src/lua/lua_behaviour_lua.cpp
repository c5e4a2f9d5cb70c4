/*
 * Lets scripts open a window through OpenWindow and reach the behaviour's environment table as
 * scriptEnv.
 */
#include "engine/text_asset.h"
#include "lua/lua_behaviour.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

void BindLuaBehaviour() {
  script::Class<LuaBehaviour>("LuaBehaviour")
      .Method("OpenWindow", &LuaBehaviour::OpenWindow)
      .Field("scriptEnv", &LuaBehaviour::scriptEnv);
}

}  // namespace lua

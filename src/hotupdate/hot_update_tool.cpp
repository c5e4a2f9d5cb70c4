#include "hotupdate/hot_update_tool.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "lua/lua_interface.h"

namespace hotupdate {

void HotUpdateTool::CheckInit() {
  auto* host = GetComponent<lua::LuaInterface>();
  if (!host) {
    engine::log::Error("HotUpdateTool: no LuaInterface on '{}'", GetGameObject()->Path());
    return;
  }
  host->CheckInit();
}

}  // namespace hotupdate

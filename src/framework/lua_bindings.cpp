/*
 * Runs the engine's script bindings first, then each binder of the framework.
 */
#include "framework/lua_bindings.h"

#include "script/engine_bindings.h"

namespace framework {

void RegisterLuaBindings() {
  script::RegisterEngineBindings();
  // LuaEventMsg names MsgBase as its base, so MsgBase is bound ahead of it.
  BindMsgBase();
  BindLuaEventMsg();
  BindMsgAssetRes();
  BindMonoBase();
  BindManagers();
  BindGameUrl();
  BindVersionInfo();
  BindSession();
}

}  // namespace framework

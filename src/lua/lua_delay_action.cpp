/*
 * Forwards the engine's lifecycle steps to the script bound in Awake; Update also drives the
 * class-wide Lua tick, and OnDestroy calls the script before resetting its binding.
 */
#include "lua/lua_delay_action.h"

namespace lua {

void LuaDelayAction::Awake() {
  script_.Bind(*this, luaScript, scriptEnv, injections);
  script_.Call(Hook::Awake);
}

void LuaDelayAction::Start() {
  script_.Call(Hook::Start);
}

void LuaDelayAction::Update() {
  script_.Call(Hook::Update);
  TickClass<LuaDelayAction>();
}

void LuaDelayAction::FixedUpdate() {
  script_.Call(Hook::FixedUpdate);
}

void LuaDelayAction::OnDestroy() {
  script_.Call(Hook::OnDestroy);
  script_.Reset(scriptEnv, injections);
}

}  // namespace lua

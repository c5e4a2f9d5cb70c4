#include "lua/lua_delay_action.h"

#include "engine/game_object.h"
#include "framework/session.h"
#include "lua/script_binding.h"
#include "script/lua_env.h"

namespace lua {

void LuaDelayAction::Awake() {
  script::LuaEnv& env = framework::Session::Instance().LuaEnv();
  scriptEnv = NewScriptEnv(env);
  scriptEnv.Set("self", this);
  for (const InjectionObj& injection : injections)
    scriptEnv.Set(injection.name, injection.value);
  if (!RunScript(env, luaScript, scriptEnv, "LuaDelayAction on '" + GetGameObject()->Path() + "'")) return;
  auto awake = Lookup<void()>(scriptEnv, "awake");
  luaStart_ = Lookup<void()>(scriptEnv, "start");
  luaUpdate_ = Lookup<void()>(scriptEnv, "update");
  luaFixedUpdate_ = Lookup<void()>(scriptEnv, "fixedUpdate");
  luaOnDestroy_ = Lookup<void()>(scriptEnv, "ondestroy");
  if (awake) awake();
}

void LuaDelayAction::Start() {
  if (luaStart_) luaStart_();
}

void LuaDelayAction::Update() {
  if (luaUpdate_) luaUpdate_();
  if (TickDue(lastGCTime, GCInterval))
    TickIfDue(lastGCTime, GCInterval, framework::Session::Instance().LuaEnv());
}

void LuaDelayAction::FixedUpdate() {
  if (luaFixedUpdate_) luaFixedUpdate_();
}

void LuaDelayAction::OnDestroy() {
  if (luaOnDestroy_) luaOnDestroy_();
  luaOnDestroy_.Reset();
  luaStart_.Reset();
  luaUpdate_.Reset();
  scriptEnv.Reset();
  injections.clear();
  luaFixedUpdate_.Reset();
}

}  // namespace lua

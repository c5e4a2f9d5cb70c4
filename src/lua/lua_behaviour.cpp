#include "lua/lua_behaviour.h"

#include "engine/game_object.h"
#include "framework/session.h"
#include "lua/script_binding.h"
#include "script/lua_env.h"

namespace lua {

void LuaBehaviour::Awake() {
  script::LuaEnv& env = framework::Session::Instance().LuaEnv();
  scriptEnv = NewScriptEnv(env);
  scriptEnv.Set("self", this);
  for (const Injection& injection : injections)
    scriptEnv.Set(injection.name, injection.value);
  for (const StringInjection& injection : stringInjections)
    scriptEnv.Set(injection.name, injection.value);
  if (!RunScript(env, luaScript, scriptEnv, "LuaBehaviour on '" + GetGameObject()->Path() + "'")) return;
  auto awake = Lookup<void()>(scriptEnv, "awake");
  luaStart_ = Lookup<void()>(scriptEnv, "start");
  luaUpdate_ = Lookup<void()>(scriptEnv, "update");
  luaLateUpdate_ = Lookup<void()>(scriptEnv, "lateUpdate");
  luaFixedUpdate_ = Lookup<void()>(scriptEnv, "fixedUpdate");
  luaOnDestroy_ = Lookup<void()>(scriptEnv, "ondestroy");
  luaOpenWindow_ = Lookup<void(std::string)>(scriptEnv, "openWindow");
  luaOnEnable_ = Lookup<void()>(scriptEnv, "onEnable");
  // The frame visits this component only for what its script defines; Update always, for the tick.
  SetTicks(kUpdateTick | (luaFixedUpdate_ ? kFixedUpdateTick : 0) | (luaLateUpdate_ ? kLateUpdateTick : 0));
  if (awake) awake();
}

void LuaBehaviour::OnEnable() {
  if (luaOnEnable_) luaOnEnable_();
}

void LuaBehaviour::Start() {
  if (luaStart_) luaStart_();
}

void LuaBehaviour::Update() {
  if (luaUpdate_) luaUpdate_();
  // Whether the class's tick is due changes only when a frame begins or the class ticks: the first
  // behaviour to ask in a frame answers for the rest.
  const std::uint64_t frame = engine::Engine::FrameSerial();
  if (frame == tickAskedInFrame_) return;
  tickAskedInFrame_ = frame;
  if (TickDue(lastGCTime, GCInterval))
    TickIfDue(lastGCTime, GCInterval, framework::Session::Instance().LuaEnv());
}

void LuaBehaviour::LateUpdate() {
  if (luaLateUpdate_) luaLateUpdate_();
}

void LuaBehaviour::FixedUpdate() {
  if (luaFixedUpdate_) luaFixedUpdate_();
}

void LuaBehaviour::OnDestroy() {
  if (luaOnDestroy_) luaOnDestroy_();
  luaOnDestroy_.Reset();
  luaStart_.Reset();
  luaUpdate_.Reset();
  luaLateUpdate_.Reset();
  luaFixedUpdate_.Reset();
  scriptEnv.Reset();
  injections.clear();
  stringInjections.clear();
  luaOnEnable_.Reset();
  luaOpenWindow_.Reset();
}

void LuaBehaviour::OpenWindow(const std::string& data) {
  if (luaOpenWindow_) luaOpenWindow_(data);
}

}  // namespace lua

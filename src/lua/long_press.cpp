#include "lua/long_press.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "framework/session.h"
#include "lua/script_binding.h"

namespace lua {

void LongPress::Awake() {
  luaEnv = script::WeakEnv(framework::Session::Instance().LuaEnv());
  script::LuaEnv& env = *luaEnv.Get();
  scriptEnv = NewScriptEnv(env);
  scriptEnv.Set("self", this);
  for (const Injection& injection : injections)
    scriptEnv.Set(injection.name, injection.value);
  if (RunScript(env, luaScript, scriptEnv, "LongPress on '" + GetGameObject()->Path() + "'")) {
    auto awake = Lookup<void()>(scriptEnv, "awake");
    luaStart_ = Lookup<void()>(scriptEnv, "start");
    luaUpdate_ = Lookup<void()>(scriptEnv, "update");
    luaFixedUpdate_ = Lookup<void()>(scriptEnv, "fixedUpdate");
    luaOnDestroy_ = Lookup<void()>(scriptEnv, "ondestroy");
    luaOnLongPress_ = Lookup<void()>(scriptEnv, "onLongPress");
    if (awake) awake();
  }
  durTime = 2.0f;
}

void LongPress::Start() {
  if (luaStart_) luaStart_();
}

void LongPress::Update() {
  if (isStart && durTime > 0 && lastTime > 0 && EngineTime() - lastTime > durTime) {
    engine::log::Info("长按触发");
    isStart = false;
    lastTime = 0;
    if (luaOnLongPress_) luaOnLongPress_();
  }
  if (luaUpdate_) luaUpdate_();
  if (script::LuaEnv* env = luaEnv.Get()) TickIfDue(lastGCTime, GCInterval, *env);
}

void LongPress::FixedUpdate() {
  if (luaFixedUpdate_) luaFixedUpdate_();
}

void LongPress::OnDestroy() {
  if (luaOnDestroy_) luaOnDestroy_();
  luaOnDestroy_.Reset();
  luaStart_.Reset();
  luaUpdate_.Reset();
  scriptEnv.Reset();
  injections.clear();
  luaOnLongPress_.Reset();
  luaFixedUpdate_.Reset();
}

void LongPress::OnPress(bool bStart) {
  if (bStart) {
    isStart = true;
    lastTime = EngineTime();
    engine::log::Info("长按开始");
    return;
  }
  isStart = false;
  if (lastTime != 0) {
    lastTime = 0;
    engine::log::Info("长按取消");
  }
}

}  // namespace lua

#include "lua/scroll_rect_behaviour.h"

#include "engine/game_object.h"
#include "framework/session.h"
#include "lua/script_binding.h"

namespace lua {

void ScrollRectBehaviour::Awake() {
  luaEnv = script::WeakEnv(framework::Session::Instance().LuaEnv());
  script::LuaEnv& env = *luaEnv.Get();
  scriptEnv = NewScriptEnv(env);
  scriptEnv.Set("self", this);
  for (const Injection& injection : injections)
    scriptEnv.Set(injection.name, injection.value);
  if (RunScript(env, luaScript, scriptEnv, "ScrollRectBehaviour on '" + GetGameObject()->Path() + "'")) {
    auto awake = Lookup<void()>(scriptEnv, "awake");
    luaStart_ = Lookup<void()>(scriptEnv, "start");
    luaUpdate_ = Lookup<void()>(scriptEnv, "update");
    luaFixedUpdate_ = Lookup<void()>(scriptEnv, "fixedUpdate");
    luaOnDestroy_ = Lookup<void()>(scriptEnv, "ondestroy");
    luaOnEndDrag_ = Lookup<void()>(scriptEnv, "onEndDrag");
    if (awake) awake();
  }
  durTime = 2.0f;
}

void ScrollRectBehaviour::Start() {
  if (luaStart_) luaStart_();
}

void ScrollRectBehaviour::Update() {
  if (luaUpdate_) luaUpdate_();
  if (script::LuaEnv* env = luaEnv.Get()) TickIfDue(lastGCTime, GCInterval, *env);
}

void ScrollRectBehaviour::FixedUpdate() {
  if (luaFixedUpdate_) luaFixedUpdate_();
}

void ScrollRectBehaviour::OnDestroy() {
  if (luaOnDestroy_) luaOnDestroy_();
  luaOnDestroy_.Reset();
  luaStart_.Reset();
  luaUpdate_.Reset();
  scriptEnv.Reset();
  injections.clear();
  luaOnEndDrag_.Reset();
  luaFixedUpdate_.Reset();
}

void ScrollRectBehaviour::OnEndDrag() {
  if (luaOnEndDrag_) luaOnEndDrag_();
}

}  // namespace lua

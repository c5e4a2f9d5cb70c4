/*
 * Passes the engine's callbacks on to the functions found by the binding in Awake. If that binding
 * found no script, the hook calls here do nothing.
 */
#include "lua/scroll_rect_behaviour.h"

namespace lua {

void ScrollRectBehaviour::Awake() {
  script_.Bind(*this, luaScript, scriptEnv, injections);
  script_.Call(Hook::Awake);
  // Set after the script's awake, so a value awake wrote to durTime is overwritten.
  durTime = 2.0f;
}

void ScrollRectBehaviour::Start() {
  script_.Call(Hook::Start);
}

void ScrollRectBehaviour::Update() {
  script_.Call(Hook::Update);
  TickClass<ScrollRectBehaviour>();
}

void ScrollRectBehaviour::FixedUpdate() {
  script_.Call(Hook::FixedUpdate);
}

void ScrollRectBehaviour::OnDestroy() {
  // Must run before Reset, which drops this hook and the table it works on.
  script_.Call(Hook::OnDestroy);
  script_.Reset(scriptEnv, injections);
}

void ScrollRectBehaviour::OnEndDrag() {
  if (const auto& onEndDrag = script_.Callback<kOnEndDrag>()) onEndDrag();
}

}  // namespace lua

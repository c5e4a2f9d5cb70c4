/*
 * Measures a press on engine time: OnPress stamps its start, and Update compares that stamp each
 * frame, clearing the state before it calls onLongPress so that the later release logs no
 * cancellation.
 */
#include "lua/long_press.h"

#include "engine/log.h"

namespace lua {

void LongPress::Awake() {
  script_.Bind(*this, luaScript, scriptEnv, injections);
  script_.Call(Hook::Awake);
  durTime = 2.0f;
}

void LongPress::Start() {
  script_.Call(Hook::Start);
}

void LongPress::Update() {
  // The comparison is strict: with durTime 2.0, a press stamped at 10.0 still waits at 12.0 and
  // fires on the first later frame.
  if (isStart && durTime > 0 && lastTime > 0 && EngineTime() - lastTime > durTime) {
    engine::log::Info("长按触发");
    isStart = false;
    lastTime = 0;
    if (const auto& onLongPress = script_.Callback<kOnLongPress>()) onLongPress();
  }
  script_.Call(Hook::Update);
  TickClass<LongPress>();
}

void LongPress::FixedUpdate() {
  script_.Call(Hook::FixedUpdate);
}

void LongPress::OnDestroy() {
  script_.Call(Hook::OnDestroy);
  script_.Reset(scriptEnv, injections);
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

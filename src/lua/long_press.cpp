/*
 * Times a press by polling: OnPress stores the start time, and Update compares it with the current
 * frame's time.
 */
#include "lua/long_press.h"

#include "engine/log.h"

namespace lua {

void LongPress::Awake() {
  ScriptCarrier::Awake();
  durTime = 2.0f;
}

void LongPress::Update() {
  if (isStart && durTime > 0 && lastTime > 0 && EngineTime() - lastTime > durTime) {
    engine::log::Info("长按触发");
    // Reset before the callback, so a hold it starts through OnPress(true) is kept.
    isStart = false;
    lastTime = 0;
    if (const auto& onLongPress = script_.Callback<kOnLongPress>()) onLongPress();
  }
  ScriptCarrier::Update();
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

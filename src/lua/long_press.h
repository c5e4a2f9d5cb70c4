#pragma once
// Detects a press held for durTime seconds and calls the script's onLongPress once per press. Pointer
// presses on its object's element (engine/input.h) call OnPress(true) at press and OnPress(false) at
// release or cancel, so the scene decides which element it listens to by where it puts it; scripts may
// call OnPress as well.

#include <vector>

#include "engine/component.h"
#include "engine/pointer_handler.h"
#include "engine/registry.h"
#include "lua/injection.h"
#include "lua/script_carrier.h"
#include "script/table.h"

namespace lua {

class LongPress : public ScriptCarrier<LongPress, engine::Component, void()>, public engine::PointerHandler {
  ENGINE_COMPONENT(LongPress)
  static constexpr std::size_t kOnLongPress = 0;

 public:
  std::vector<Injection> injections;
  float durTime = 0.0f;   // seconds the press must be held; set to 2.0 after awake
  bool isStart = false;   // a press is in progress
  float lastTime = 0.0f;  // engine time the press began, 0 when none

  LongPress() : ScriptCarrier(kCommonHooks, {"onLongPress"}) {}
  auto InjectionLists() { return std::tie(injections); }

  // Binds and calls awake, then durTime = 2.0 (also when awake set it).
  void Awake() override;
  // The trigger test, then the script's update and the class's tick.
  void Update() override;

  // true: a press begins (logs "长按开始"); false: it ends (logs "长按取消" when it had not fired).
  void OnPress(bool bStart);

  void OnPointerDown(const engine::PointerEventData&) override { OnPress(true); }
  void OnPointerUp(const engine::PointerEventData&) override { OnPress(false); }
  void OnPointerCancel(const engine::PointerEventData&) override { OnPress(false); }
};

}  // namespace lua

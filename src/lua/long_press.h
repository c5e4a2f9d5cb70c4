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
#include "lua/script_instance.h"
#include "script/table.h"

namespace lua {

class LongPress : public engine::Component, public engine::PointerHandler {
  ENGINE_COMPONENT(LongPress)
  ScriptInstance<void()> script_{kCommonHooks, {"onLongPress"}};
  static constexpr std::size_t kOnLongPress = 0;

 public:
  static constexpr float GCInterval = 1.0f;
  static inline float lastGCTime = 0.0f;  // every LongPress together

  engine::TextAssetRef luaScript;
  std::vector<Injection> injections;
  script::Table scriptEnv;
  float durTime = 0.0f;   // seconds the press must be held; set to 2.0 after awake
  bool isStart = false;   // a press is in progress
  float lastTime = 0.0f;  // engine time the press began, 0 when none

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // true: a press begins (logs "长按开始"); false: it ends (logs "长按取消" when it had not fired).
  void OnPress(bool bStart);

  void OnPointerDown(const engine::PointerEventData&) override { OnPress(true); }
  void OnPointerUp(const engine::PointerEventData&) override { OnPress(false); }
  void OnPointerCancel(const engine::PointerEventData&) override { OnPress(false); }
};

}  // namespace lua

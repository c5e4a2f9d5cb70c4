#pragma once
// Detects a press held for durTime seconds and calls the script's onLongPress once per press. The
// scene's pointer events (or scripts) call OnPress(true) at press and OnPress(false) at release.

#include <vector>

#include "engine/component.h"
#include "engine/registry.h"
#include "lua/injection.h"
#include "script/function.h"
#include "script/lua_env.h"
#include "script/table.h"

namespace lua {

class LongPress : public engine::Component {
  ENGINE_COMPONENT(LongPress)

 public:
  static constexpr float GCInterval = 1.0f;
  static inline float lastGCTime = 0.0f;  // every LongPress together

  engine::TextAssetRef luaScript;
  std::vector<Injection> injections;
  script::Table scriptEnv;
  // The Session's environment, taken when the component wakes (empty once the Session replaced it).
  script::WeakEnv luaEnv;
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

 private:
  script::Function<void()> luaStart_;
  script::Function<void()> luaUpdate_;
  script::Function<void()> luaFixedUpdate_;
  script::Function<void()> luaOnDestroy_;
  script::Function<void()> luaOnLongPress_;
};

}  // namespace lua

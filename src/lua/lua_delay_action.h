#pragma once
// A plain script carrier: binds its script and calls awake, start, update, fixedUpdate and ondestroy.
// A LuaBase, but it registers no IDs; its destruction step replaces the base's unregistration.

#include <vector>

#include "engine/registry.h"
#include "framework/component_bases.h"
#include "lua/injection.h"
#include "script/function.h"
#include "script/table.h"

namespace lua {

class LuaDelayAction : public framework::LuaBase {
  ENGINE_COMPONENT(LuaDelayAction)

 public:
  static constexpr float GCInterval = 1.0f;
  static inline float lastGCTime = 0.0f;  // every LuaDelayAction together

  engine::TextAssetRef luaScript;
  std::vector<InjectionObj> injections;
  script::Table scriptEnv;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  script::Function<void()> luaStart_;
  script::Function<void()> luaUpdate_;
  script::Function<void()> luaFixedUpdate_;
  script::Function<void()> luaOnDestroy_;
};

}  // namespace lua

#pragma once
// A plain script carrier: binds its script and calls awake, start, update, fixedUpdate and ondestroy.
// A LuaBase, but it registers no IDs; its destruction step replaces the base's unregistration.

#include <vector>

#include "engine/registry.h"
#include "framework/component_bases.h"
#include "lua/injection.h"
#include "lua/script_instance.h"
#include "script/table.h"

namespace lua {

class LuaDelayAction : public framework::LuaBase {
  ENGINE_COMPONENT(LuaDelayAction)
  ScriptInstance<> script_{kCommonHooks};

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
};

}  // namespace lua

#pragma once
// The usual script carrier of windows and widgets: binds its script like the main host and calls
// awake, onEnable, start, update, lateUpdate, fixedUpdate, ondestroy, and openWindow(data) when the host
// opens it after placing a loaded template. It does not listen to the bus.

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/registry.h"
#include "engine/update_batch.h"
#include "lua/injection.h"
#include "lua/script_carrier.h"
#include "script/table.h"

namespace lua {

class LuaBehaviour : public ScriptCarrier<LuaBehaviour, engine::Component, void(std::string)> {
  ENGINE_COMPONENT(LuaBehaviour)
  static constexpr std::size_t kOpenWindow = 0;
  static void RunUpdates(engine::UpdateRun& run);
  static int UpdateMembers(lua_State* L);
  static constexpr engine::UpdateBatch kBatch{&RunUpdates};

 public:
  std::vector<Injection> injections;
  std::vector<StringInjection> stringInjections;

  LuaBehaviour() : ScriptCarrier(kCommonHooks | Hooks({Hook::LateUpdate, Hook::OnEnable}), {"openWindow"}) {}
  auto InjectionLists() { return std::tie(injections, stringInjections); }

  // Started behaviours are updated in one batch: one call per run of them, each script's update called
  // straight from its registry index.
  const engine::UpdateBatch* Batch() const override;

  // Calls the script's openWindow(data) when it defines one (nothing before the component woke).
  void OpenWindow(const std::string& data);
};

}  // namespace lua

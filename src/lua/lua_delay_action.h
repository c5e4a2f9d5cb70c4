#pragma once
// A plain script carrier: binds its script and calls awake, start, update, fixedUpdate and ondestroy.
// A LuaBase, but it registers no IDs; its destruction step replaces the base's unregistration.

#include <vector>

#include "engine/registry.h"
#include "framework/component_bases.h"
#include "lua/injection.h"
#include "lua/script_carrier.h"
#include "script/table.h"

namespace lua {

class LuaDelayAction : public ScriptCarrier<LuaDelayAction, framework::LuaBase> {
  ENGINE_COMPONENT(LuaDelayAction)

 public:
  std::vector<InjectionObj> injections;

  LuaDelayAction() : ScriptCarrier(kCommonHooks) {}
  auto InjectionLists() { return std::tie(injections); }
};

}  // namespace lua

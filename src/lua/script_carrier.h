#pragma once
// The lifecycle a scene object's script carrier forwards to its script, written once: LuaInterface,
// LuaBehaviour, LuaDelayAction, LongPress, ScrollRectBehaviour and LuaFighter derive from it and write
// only what is their own (an extra entry point, a step before or after a hook, a field set after awake).
//
//   Awake        binds the script (lua/script_instance.h), then calls awake
//   OnEnable     onEnable          Start        start
//   Update       update, then the class's once-a-second Lua tick
//   LateUpdate   lateUpdate        FixedUpdate  fixedUpdate
//   OnDestroy    ondestroy, then every function, the environment table and the injection lists go
//
// A hook the class does not name in its HookSet is never looked up, so its call does nothing. Once bound,
// the frame visits the carrier in FixedUpdate and LateUpdate only when its script defines them; Update
// it always visits, for the class's tick.
//
// Self supplies the fields its scene files and scripts know it by (`luaScript`, `scriptEnv`) and
// InjectionLists(): a std::tie of its injection lists in binding order.
// Main thread only.

#include <array>
#include <cstddef>
#include <tuple>

#include "lua/script_instance.h"

namespace lua {

template <class Self, class Base, class... Sigs>
class ScriptCarrier : public Base {
 public:
  // Seconds between the class's Lua ticks, and the engine time of its last one: one pair per carrier
  // class, so every class ticks at most once a second whatever the number of its components.
  static constexpr float GCInterval = 1.0f;
  static inline float lastGCTime = 0.0f;

  void Awake() override {
    BindScript();
    script_.Call(Hook::Awake);
  }
  void OnEnable() override { script_.Call(Hook::OnEnable); }
  void Start() override { script_.Call(Hook::Start); }
  void Update() override {
    script_.Call(Hook::Update);
    TickClass<Self>();
  }
  void LateUpdate() override { script_.Call(Hook::LateUpdate); }
  void FixedUpdate() override { script_.Call(Hook::FixedUpdate); }
  // For a carrier that listens to the bus this replaces its base's unregistration: it listens for the
  // whole run.
  void OnDestroy() override {
    script_.Call(Hook::OnDestroy);
    ReleaseScript();
  }

 protected:
  explicit ScriptCarrier(HookSet hooks, std::array<const char*, sizeof...(Sigs)> callbackNames = {})
      : script_(hooks, callbackNames) {}

  // Binds Self's script with its injection lists and narrows the ticks to what the script defines; false
  // when there was no script to run. Throws the chunk's LuaError (the ticks then stay as they were).
  bool BindScript() {
    Self& self = static_cast<Self&>(*this);
    const bool bound = std::apply(
        [&](auto&... lists) { return script_.Bind(self, self.luaScript, self.scriptEnv, lists...); },
        self.InjectionLists());
    this->SetTicks(engine::Component::kUpdateTick |
                   (script_.Has(Hook::FixedUpdate) ? engine::Component::kFixedUpdateTick : 0) |
                   (script_.Has(Hook::LateUpdate) ? engine::Component::kLateUpdateTick : 0));
    return bound;
  }
  // Every function, then `scriptEnv`, then the injection lists.
  void ReleaseScript() {
    Self& self = static_cast<Self&>(*this);
    std::apply([&](auto&... lists) { script_.Reset(self.scriptEnv, lists...); }, self.InjectionLists());
  }

  // First after the base's members, next to the engine's flags, which the frame reads with it (see
  // engine/tick_list.h).
  ScriptInstance<Sigs...> script_;
};

}  // namespace lua

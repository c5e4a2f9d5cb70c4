#pragma once
// The lifecycle a script carrier forwards to its script, written once: LuaInterface, LuaBehaviour,
// LuaDelayAction, LongPress, ScrollRectBehaviour, LuaFighter, NetMsgBehaviour and ProtocolBehaviour
// derive from it and write only what is their own (an extra entry point, a step before or after a hook,
// a field set after awake). The network carriers name no hooks: their scripts only answer callbacks.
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
// Self supplies InjectionLists(): a std::tie of its injection lists in binding order (none for the
// network carriers, whose scripts are handed no objects). Each class describes the fields below to scene
// files and scripts itself (its register.cpp and binding file), as it offers them.
// Main thread only.

#include <array>
#include <cstddef>
#include <tuple>

#include "engine/registry.h"
#include "lua/script_instance.h"
#include "script/table.h"

namespace lua {

template <class Self, class Base, class... Sigs>
class ScriptCarrier : public Base {
 public:
  // Seconds between the class's Lua ticks, and the engine time of its last one: one pair per carrier
  // class, so every class ticks at most once a second whatever the number of its components.
  static constexpr float GCInterval = 1.0f;
  static inline float lastGCTime = 0.0f;

  engine::TextAssetRef luaScript;  // the script; its text is run, its asset's name names the chunk
  script::Table scriptEnv;         // the script's environment table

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
  explicit ScriptCarrier(HookSet hooks, std::array<const char*, sizeof...(Sigs)> callbackNames = {},
                         MissingScript missingScript = MissingScript::kLogged)
      : script_(hooks, callbackNames, missingScript) {}

  // Binds the script with Self's injection lists and narrows the ticks to what the script defines; false
  // when there was no script to run. Throws the chunk's LuaError, every function then unset and the
  // ticks already narrowed to Update.
  bool BindScript() {
    Self& self = static_cast<Self&>(*this);
    this->SetTicks(engine::Component::kUpdateTick);
    const bool bound =
        std::apply([&](auto&... lists) { return script_.Bind(self, luaScript, scriptEnv, lists...); },
                   self.InjectionLists());
    this->SetTicks(engine::Component::kUpdateTick |
                   (script_.Has(Hook::FixedUpdate) ? engine::Component::kFixedUpdateTick : 0) |
                   (script_.Has(Hook::LateUpdate) ? engine::Component::kLateUpdateTick : 0));
    return bound;
  }
  // Every function, then `scriptEnv`, then the injection lists.
  void ReleaseScript() {
    std::apply([&](auto&... lists) { script_.Reset(scriptEnv, lists...); },
               static_cast<Self&>(*this).InjectionLists());
  }

  // First after the base's members, next to the engine's flags, which the frame reads with it (see
  // engine/tick_list.h).
  ScriptInstance<Sigs...> script_;
};

}  // namespace lua

#include "lua/lua_behaviour.h"

#include "engine/update_batch.h"

namespace lua {

void LuaBehaviour::Awake() {
  if (script_.Bind(*this, luaScript, scriptEnv, injections, stringInjections)) {
    // The frame visits this component only for what its script defines; Update always, for the tick.
    SetTicks(kUpdateTick | (script_.Has(Hook::FixedUpdate) ? kFixedUpdateTick : 0) |
             (script_.Has(Hook::LateUpdate) ? kLateUpdateTick : 0));
  }
  script_.Call(Hook::Awake);
}

void LuaBehaviour::OnEnable() {
  script_.Call(Hook::OnEnable);
}

void LuaBehaviour::Start() {
  script_.Call(Hook::Start);
}

void LuaBehaviour::Update() {
  script_.Call(Hook::Update);
  TickClass<LuaBehaviour>();
}

namespace {

void UpdateRun(engine::UpdateRun& run) {
  while (engine::Component* behaviour = run.Next())
    static_cast<LuaBehaviour*>(behaviour)->LuaBehaviour::Update();
}

constexpr engine::UpdateBatch kBatch{&UpdateRun};

}  // namespace

const engine::UpdateBatch* LuaBehaviour::Batch() const {
  return &kBatch;
}

void LuaBehaviour::LateUpdate() {
  script_.Call(Hook::LateUpdate);
}

void LuaBehaviour::FixedUpdate() {
  script_.Call(Hook::FixedUpdate);
}

void LuaBehaviour::OnDestroy() {
  script_.Call(Hook::OnDestroy);
  script_.Reset(scriptEnv, injections, stringInjections);
}

void LuaBehaviour::OpenWindow(const std::string& data) {
  if (const auto& openWindow = script_.Callback<kOpenWindow>()) openWindow(data);
}

}  // namespace lua

#include "lua/lua_behaviour.h"

#include "engine/update_batch.h"
#include "script/lua_env.h"
#include "script/main_env.h"
#include "script/native.h"

namespace lua {

// A run's updates in one protected call: the call is what a bare lua_pcall costs most of, and an error
// in one update still ends only that update (the run goes on with the next member in a new call).
void LuaBehaviour::RunUpdates(engine::UpdateRun& run) {
  lua_State* L = script::MainEnv::Get().State();
  if (!script::detail::AtBaseLevel(L)) {  // a frame stepped from inside a native call: one call each
    while (engine::Component* member = run.Next())
      static_cast<LuaBehaviour*>(member)->LuaBehaviour::Update();
    return;
  }
  script::detail::RunAtBaseLevel(L, &UpdateMembers, &run);
}

// Runs as a plain C function inside the protected call: nothing with a destructor lives across an
// update call, and the class's tick runs as native work, where no allocation is refused.
int LuaBehaviour::UpdateMembers(lua_State* L) {
  auto& run = *static_cast<engine::UpdateRun*>(lua_touserdata(L, 1));
  while (engine::Component* member = run.Next()) {
    static_cast<LuaBehaviour*>(member)->script_.CallInProtectedRun(Hook::Update);
    script::detail::NativeScope native;
    TickClass<LuaBehaviour>();
  }
  return 0;
}

const engine::UpdateBatch* LuaBehaviour::Batch() const {
  return &kBatch;
}

void LuaBehaviour::OpenWindow(const std::string& data) {
  if (const auto& openWindow = script_.Callback<kOpenWindow>()) openWindow(data);
}

}  // namespace lua

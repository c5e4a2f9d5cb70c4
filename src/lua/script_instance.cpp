/*
 * Binds a component's script to a private environment and keeps its hooks as integer references in
 * the Lua registry. Prepare builds the environment and runs the chunk; LookUpFunctions must
 * follow, since the functions exist only once the chunk has run. DropHooks releases the references
 * on rebinding and destruction. TickIfDue separately paces the main environment's tick.
 */
#include "lua/script_instance.h"

#include <stdexcept>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/run_faults.h"
#include "engine/text_asset.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace lua {

ScriptCore::~ScriptCore() {
  DropHooks();
}

bool ScriptCore::Prepare(engine::Component& self, const engine::TextAssetRef& luaScript,
                         script::Table& scriptEnv, const std::function<void(const script::Table&)>& inject) {
  script::LuaEnv& env = script::MainEnv::Get();
  // Must precede the assignment of L_: the old references belong to the registry of the state they
  // were made in.
  DropHooks();
  L_ = env.State();
  anchor_ = env.Anchor();
  owner_ = std::string(self.TypeName()) + " on '" + self.GetGameObject()->Path() + "'";
  scriptEnv = env.NewTable();
  {
    script::Table meta = env.NewTable();
    meta.Set("__index", env.Globals());
    scriptEnv.SetMetatable(meta);
  }  // the metatable's own handle is released; the table stays attached
  scriptEnv.Set("self", &self);
  inject(scriptEnv);
  if (!luaScript) {
    if (missingScript_ == MissingScript::kThrown) throw std::runtime_error("no luaScript to run");
    engine::ReportFault(engine::FaultKind::MissingScript, engine::LogLevel::Error, "{}: no luaScript to run",
                        owner_);
    return false;
  }
  env.Run(luaScript->Text(), luaScript->Name(), scriptEnv);
  return true;
}

void ScriptCore::LookUpFunctions(const script::Table& scriptEnv, std::span<const char* const> callbackNames,
                                 std::span<script::Reference* const> callbacks) {
  script::detail::StackGuard guard(L_);
  script::detail::EnsureStack(L_, 3);
  scriptEnv.Push(L_);
  for (Hook hook : kHookLookupOrder) {
    const auto i = static_cast<std::size_t>(hook);
    // Update is bit 0 and LateUpdate bit 3, so kCommonHooks is 55 and lateUpdate is skipped
    // without a warning.
    if (!(wanted_ & (1u << i)) || !PushCallable(kHookNames[i])) continue;
    // luaL_ref pops the function, leaving the table on top for the next PushCallable.
    hooks_[i] = luaL_ref(L_, LUA_REGISTRYINDEX);
  }
  for (std::size_t i = 0; i < callbackNames.size(); ++i) {
    if (!PushCallable(callbackNames[i])) {
      callbacks[i]->Reset();
      continue;
    }
    *callbacks[i] = script::Reference(L_, -1);
    lua_pop(L_, 1);
  }
}

bool ScriptCore::PushCallable(const char* name) const {
  lua_pushstring(L_, name);
  // A raw read bypasses "__index", so a global of the same name is not taken for a hook.
  const int type = lua_rawget(L_, -2);
  if (type == LUA_TNIL) {
    lua_pop(L_, 1);
    return false;
  }
  if (script::detail::IsCallable(L_, -1)) return true;
  engine::log::Warning("{}: '{}' is a {}, not a function; it is not called", owner_, name,
                       lua_typename(L_, type));
  lua_pop(L_, 1);
  return false;
}

void ScriptCore::DropHooks() {
  // Once the state is gone, the references are only forgotten, as L_ may dangle.
  const bool open = anchor_ && anchor_->L;
  for (int& ref : hooks_) {
    if (ref != LUA_NOREF && open) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
    ref = LUA_NOREF;
  }
}

void ScriptCore::CallNested(int ref) const {
  script::detail::StackGuard guard(L_);
  script::detail::EnsureStack(L_, 2);
  const int handler = script::detail::PrepareMessageHandler(L_);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, ref);
  script::detail::ProtectedCall(L_, 0, 0, handler);
}

namespace detail {

void TickIfDue(float& lastGCTime, float interval) {
  if (EngineTime() - lastGCTime <= interval) return;
  script::LuaEnv& env = script::MainEnv::Get();
  if (engine::Engine::CurrentOrNull()) {
    env.TickInFrame(engine::Engine::FrameSerial());
  } else {
    env.Tick();
  }
  // Reached only if the tick did not throw; otherwise it stays due.
  lastGCTime = EngineTime();
}

}  // namespace detail
}  // namespace lua

#pragma once
// The binding pattern every script-bound component follows: a private environment table that falls
// back to the globals, the component and its injections set in it, the script's text run as one chunk
// named after its asset, lifecycle functions looked up once, and a class-wide Lua tick.
//
// Script errors are not caught here: a LuaError propagates to the engine's callback boundary, which
// logs it with its traceback and ends that step only.

#include <string_view>

#include "engine/engine.h"
#include "engine/registry.h"
#include "script/function.h"
#include "script/lua_env.h"
#include "script/table.h"

namespace lua {

// Step 2: a new table whose metatable's "__index" is the global table. Writes stay in the table.
script::Table NewScriptEnv(const script::LuaEnv& env);

// Step 5: runs the text of `luaScript` in `scriptEnv`, named by the asset's name. With no script the
// failure is logged (naming `owner`) and false returned; the caller ends its binding there.
bool RunScript(const script::LuaEnv& env, const engine::TextAssetRef& luaScript,
               const script::Table& scriptEnv, std::string_view owner);

// Step 6: the function `name` of the script's environment (its own definitions, not the globals'), or an
// empty handle. Throws script::Error when the name holds something that cannot be called.
template <class Sig>
script::Function<Sig> Lookup(const script::Table& scriptEnv, const char* name) {
  return scriptEnv.Get<script::Function<Sig>>(name);
}

// Engine time in seconds of the current frame (0 without an engine).
inline float EngineTime() {
  const engine::Engine* current = engine::Engine::CurrentOrNull();
  return current ? static_cast<float>(current->Time()) : 0.0f;
}

// Whether the Lua tick of one component class is due: more than `interval` seconds of engine time
// passed since `lastGCTime`. Asked every frame by every component, so it is one read of the frame's
// time and one comparison.
inline bool TickDue(float lastGCTime, float interval) {
  return EngineTime() - lastGCTime > interval;
}

// The Lua tick of one component class: when it is due, ticks `env` (sharing the frame's collection step
// with the other classes that tick in the same frame) and stores the engine's time read after the tick.
inline void TickIfDue(float& lastGCTime, float interval, script::LuaEnv& env) {
  if (TickDue(lastGCTime, interval)) {
    if (engine::Engine::CurrentOrNull()) {
      env.TickInFrame(engine::Engine::FrameSerial());
    } else {
      env.Tick();
    }
    lastGCTime = EngineTime();
  }
}

}  // namespace lua

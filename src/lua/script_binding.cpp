/*
 * Carries out two steps of a component's script binding: NewScriptEnv builds the environment
 * table, and RunScript runs the script's text in it.
 */
#include "lua/script_binding.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/text_asset.h"

namespace lua {

script::Table NewScriptEnv(const script::LuaEnv& env) {
  script::Table scriptEnv = env.NewTable();
  {
    script::Table meta = env.NewTable();
    meta.Set("__index", env.Globals());
    scriptEnv.SetMetatable(meta);
  }  // the metatable's own handle is released; the table stays attached
  return scriptEnv;
}

bool RunScript(const script::LuaEnv& env, const engine::TextAssetRef& luaScript,
               const script::Table& scriptEnv, std::string_view owner) {
  if (!luaScript) {
    engine::log::Error("{}: no luaScript to run", owner);
    return false;
  }
  // A script error leaves through an exception, so true means that the chunk ran to its end.
  env.Run(luaScript->Text(), luaScript->Name(), scriptEnv);
  return true;
}

}  // namespace lua

#include "lua/script_cache.h"

#include <algorithm>

#include "engine/log.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace lua {

ScriptCache::~ScriptCache() {
  if (charged_ > 0 && script::MainEnv::Exists()) script::MainEnv::Get().ReleaseStored(charged_);
}

bool ScriptCache::Charge(std::size_t before, std::size_t after, const std::string& name,
                         std::string* refusal) {
  // Without the client's environment there are no scripts, and nothing to count against.
  if (!script::MainEnv::Exists()) return true;
  script::LuaEnv& env = script::MainEnv::Get();
  if (after > before) {
    if (!env.ReserveStored(after - before)) {
      std::string why = "'" + name + "' (" + std::to_string(after) +
                        " bytes) refused: it would pass the scripts' memory budget of " +
                        std::to_string(env.MemoryLimit() >> 20) + " MiB (scriptMemoryMiB)";
      if (refusal) {
        *refusal = std::move(why);
      } else {
        engine::log::Error("script cache: {}", why);
      }
      return false;
    }
    charged_ += after - before;
    return true;
  }
  // Entries stored before the environment was made were never charged: give back no more than was.
  const std::size_t released = std::min(before - after, charged_);
  env.ReleaseStored(released);
  charged_ -= released;
  return true;
}

}  // namespace lua

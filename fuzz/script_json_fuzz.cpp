// JSON texts that scripts decode (Json.Decode): the bounded parse, the Lua tables built from it, and
// their encoding back (Json.Encode), in one Lua environment kept across inputs.
#include <string>

#include "script/engine_bindings.h"
#include "script/error.h"
#include "script/lua_env.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  static script::LuaEnv* env = [] {
    script::RegisterEngineBindings();
    return new script::LuaEnv();
  }();
  env->Globals().Set("input", fuzz::Text(data, size));
  try {
    env->Run("local ok, value = pcall(Json.Decode, input) if ok then pcall(Json.Encode, value) end", "fuzz");
  } catch (const script::LuaError&) {
  }
  return 0;
}

#pragma once
// Helpers shared by the tests of the script layer.

#include <string>

#include "script/error.h"
#include "script/lua_env.h"

namespace scripttest {

// The message of the LuaError that running `code` (as the chunk "t") raises, or "(no error)".
inline std::string ErrorOf(const script::LuaEnv& env, const std::string& code) {
  try {
    env.Run(code, "t");
  } catch (const script::LuaError& error) {
    return error.Message();
  }
  return "(no error)";
}

}  // namespace scripttest

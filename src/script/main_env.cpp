#include "script/main_env.h"

#include "engine/log.h"
#include "script/lua_env.h"

namespace script {
namespace {

// Never deleted: components and handles reached from static storage may still release into it while
// the process exits.
LuaEnv* env = nullptr;

}  // namespace

LuaEnv& MainEnv::Get() {
  Open();
  return *env;
}

bool MainEnv::Open() {
  if (env) return false;
  env = new LuaEnv();
  engine::log::Info("Lua environment created");
  return true;
}

bool MainEnv::Exists() {
  return env != nullptr;
}

}  // namespace script

#include "script/lua_env.h"

#include <cstdlib>
#include <new>

#include "engine/log.h"

namespace script {

namespace {

// An error outside every protected call cannot be turned into an exception: a C++ frame may be live
// below it. Lua only gets here on a failed allocation outside a call, so the process stops loudly.
int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  engine::log::Error(std::string("unprotected Lua error: ") + (message ? message : "(not a string)"));
  std::abort();
}

}  // namespace

LuaEnv::LuaEnv() : anchor_(std::make_shared<detail::Anchor>()) {
  L_ = luaL_newstate();
  if (!L_) throw std::bad_alloc();
  lua_atpanic(L_, Panic);
  luaL_openlibs(L_);
  anchor_->L = L_;
}

LuaEnv::~LuaEnv() {
  anchor_->L = nullptr;
  lua_close(L_);
}

}  // namespace script

#pragma once
// The one Lua 5.4 environment of the process. Session owns it; every script of the client runs in it.
//
// Main thread only. A LuaEnv opens the standard libraries when it is made; the binding layer's classes
// are installed into it as they are registered.

#include <lua.hpp>
#include <memory>

namespace script {

namespace detail {
// Shared between an environment and the handles into it, so that a handle outliving its environment
// (the Session replaced the environment) releases nothing instead of touching a closed state.
struct Anchor {
  lua_State* L = nullptr;
};
}  // namespace detail

class LuaEnv {
 public:
  LuaEnv();
  ~LuaEnv();
  LuaEnv(const LuaEnv&) = delete;
  LuaEnv& operator=(const LuaEnv&) = delete;

  lua_State* State() const { return L_; }
  const std::shared_ptr<detail::Anchor>& Anchor() const { return anchor_; }

 private:
  lua_State* L_ = nullptr;
  std::shared_ptr<detail::Anchor> anchor_;
};

}  // namespace script

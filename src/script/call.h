#pragma once
// Protected calls into Lua from C++ (internal to the binding layer).

#include <cassert>
#include <lua.hpp>

#include "script/native.h"

namespace script::detail {

// Restores L's stack top when it goes out of scope, also when an exception passes.
class StackGuard {
 public:
  explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~StackGuard() { lua_settop(L_, top_); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;
  int Top() const { return top_; }

 private:
  lua_State* L_;
  int top_;
};

// The message handler that records the traceback of an error where it is raised.
int MessageHandler(lua_State* L);
// Pushes the message handler.
void PushMessageHandler(lua_State* L);
// The stack index of a message handler for a call made now: the one the environment keeps at index 1
// of its main state when no Lua function is running (the common case of an engine callback calling a
// script), else a newly pushed one.
inline int PrepareMessageHandler(lua_State* L) {
  if (nativeDepth == 0 && lua_tocfunction(L, 1) == MessageHandler) return 1;
  PushMessageHandler(L);
  return lua_gettop(L);
}
// lua_pcall of the function below `nargs` arguments, with the message handler at stack index `handler`.
// Throws LuaError (message and traceback) when the call fails; the stack is then left to the caller's
// StackGuard.
void ProtectedCall(lua_State* L, int nargs, int nresults, int handler);
// Throws the LuaError of a failed lua_pcall whose error value is on top, after setting the stack top
// to `top`.
[[noreturn]] void ThrowCallError(lua_State* L, int status, int top);

// True at the base level of the main state: no Lua function running, and nothing on the stack but the
// message handler the environment keeps at index 1. A call from there needs no stack guard: it pushes
// one function (within the LUA_MINSTACK slots the base level always has), and a call without results
// leaves the stack as it found it. The handler is at index 1 whenever the stack holds one value there:
// the environment puts it first, and every guard of the binding restores a top at or above it.
inline bool AtBaseLevel(lua_State* L) {
  if (nativeDepth != 0 || lua_gettop(L) != 1) return false;
  assert(lua_tocfunction(L, 1) == MessageHandler);
  return true;
}

}  // namespace script::detail

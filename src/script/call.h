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
// Throws the LuaError of a failed lua_pcall, whose error value is on top, after popping that value.
[[noreturn]] void ThrowCallError(lua_State* L, int status);

// True at the base level of the main state: no Lua function running. Only the binding touches the
// stack there, and it leaves it as it found it: the message handler the environment keeps at index 1
// and nothing else (asserted in Debug builds; every guard of the binding restores its top). A call
// from there needs no stack guard: it pushes one function, within the LUA_MINSTACK slots the base
// level has, and a call without results leaves the stack as it found it, also when it fails.
inline bool AtBaseLevel(lua_State* L) {
  if (nativeDepth != 0) return false;
#ifdef CLIENT_DEBUG_CHECKS
  assert(lua_gettop(L) == 1 && lua_tocfunction(L, 1) == MessageHandler);
#endif
  return true;
}

// Calls the function held in the registry at `ref` with no arguments and no results, from the base
// level (AtBaseLevel): the engine's lifecycle calls, as lean as a bare lua_pcall. The call is a region
// where the memory budget may refuse, as every protected call of the binding is.
inline void CallAtBaseLevel(lua_State* L, int ref) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  int status = LUA_OK;
  {
    RefusableRegion region;
    status = lua_pcall(L, 0, 0, 1);
  }
  if (status != LUA_OK) ThrowCallError(L, status);
}

// Runs `body` once in one protected call from the base level (AtBaseLevel), with `data` as its one
// argument: a C function that calls many scripts with lua_call, for the cost of one protected call. The
// call is a region where the memory budget may refuse, so `body` must run as a plain C function: no
// live C++ destructor at a Lua API call that may raise, and its C++ work between those calls inside a
// NativeScope. Throws the LuaError of a failed call as CallAtBaseLevel does, the traceback ending at the
// script's frames (without `body`'s own), after which the caller may run `body` again for the rest.
void RunAtBaseLevel(lua_State* L, lua_CFunction body, void* data);

}  // namespace script::detail

/*
 * Runs Lua functions under lua_pcall and turns failures into LuaError. MessageHandler runs while
 * the failed frames still exist and leaves the traceback in a registry slot; CallError collects it
 * after the call has returned and empties the slot.
 */
#include "script/call.h"

#include <string>
#include <string_view>

#include "script/error.h"
#include "script/function.h"

namespace script::detail {

namespace {

// Its address is the key, so the value is never used.
char kTracebackKey;  // registry slot: the traceback of the error being handled

}  // namespace

// Keeps the error value (as a text) and files the traceback of the place the error was raised, which
// is gone once lua_pcall returns.
int MessageHandler(lua_State* L) {
  if (!lua_isstring(L, 1)) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
      lua_replace(L, 1);
    } else {
      lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
      lua_replace(L, 1);
    }
  }
  // Also drops a __tostring result that was not a string.
  lua_settop(L, 1);
  luaL_traceback(L, L, nullptr, 1);
  // Pops the traceback, leaving the message on top as the return value.
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
  return 1;
}

void PushMessageHandler(lua_State* L) {
  lua_pushcfunction(L, MessageHandler);
}

namespace {

LuaError CallError(lua_State* L, int status) {
  std::size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  std::string message = text ? std::string(text, length) : std::string("(error object is not a string)");
  std::string traceback;
  if (status == LUA_ERRRUN) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kTracebackKey) == LUA_TSTRING) traceback = lua_tostring(L, -1);
    lua_pop(L, 1);
    // Clearing the slot keeps this traceback from being attached to a later error.
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
  } else if (status == LUA_ERRERR) {
    message = "error while handling an error: " + message;
  }
  return LuaError(std::move(message), std::move(traceback));
}

}  // namespace

void ProtectedCall(lua_State* L, int nargs, int nresults, int handler) {
  int status = LUA_OK;
  {
    // The region ends before CallError runs, because its Lua calls are outside any protected call.
    RefusableRegion region;
    status = lua_pcall(L, nargs, nresults, handler);
  }
  if (status == LUA_OK) return;
  throw CallError(L, status);
}

void RunAtBaseLevel(lua_State* L, lua_CFunction body, void* data) {
  lua_pushcfunction(L, body);
  lua_pushlightuserdata(L, data);
  int status = LUA_OK;
  {
    RefusableRegion region;
    // Handler index 1 is the environment's own message handler, which is why this needs the base
    // level.
    status = lua_pcall(L, 1, 0, 1);
  }
  if (status == LUA_OK) return;
  if (status == LUA_ERRRUN) {
    // The traceback's last level is `body`, which the scripts it called never see.
    constexpr std::string_view kBodyFrame = "\n\t[C]: in ?";
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kTracebackKey) == LUA_TSTRING) {
      std::size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      const std::string_view traceback(text, length);
      if (traceback.ends_with(kBodyFrame)) {
        // The original string stays on the stack until the pop below, so text remains valid while
        // the shortened copy replaces it in the registry.
        lua_pushlstring(L, text, length - kBodyFrame.size());
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kTracebackKey);
      }
    }
    lua_pop(L, 1);
  }
  ThrowCallError(L, status);
}

void ThrowCallError(lua_State* L, int status) {
  // Copies the message before the pop, after which Lua may free the string.
  LuaError error = CallError(L, status);
  lua_pop(L, 1);
  throw error;
}

bool IsCallable(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TFUNCTION) return true;
  // Nothing is pushed when the field is missing, so only the other path pops.
  if (luaL_getmetafield(L, index, "__call") == LUA_TNIL) return false;
  lua_pop(L, 1);
  return true;
}

}  // namespace script::detail

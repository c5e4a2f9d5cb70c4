#include "script/sandbox.h"

#include <cstdlib>
#include <string>

#include "engine/application.h"
#include "script/call_limit.h"
#include "script/callable.h"
#include "script/lua_env.h"
#include "script/native.h"

namespace script::detail {

namespace {

// load(chunk, name, mode, env) with the mode always "t". Arguments after the mode keep whether they
// were given (load tells "no environment" from an explicit nil). Upvalue: the library's load.
int LoadTextOnly(lua_State* L) {
  constexpr int kModeIndex = 3;
  if (lua_gettop(L) < kModeIndex) lua_settop(L, kModeIndex);
  lua_pushliteral(L, "t");
  lua_replace(L, kModeIndex);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// loadfile(name [, mode [, env]]): the chunk of the module `name` (the name require takes) from the
// client's loaders, as text whatever the mode; nil and a message when no loader has it. An environment
// given, even nil, becomes the chunk's _ENV, as with the library's loadfile.
Pushed LoadModule(lua_State* L, const std::string& name) {
  const bool envGiven = lua_gettop(L) >= 3;
  if (LuaEnv::From(L).PushModuleChunk(L, name)) {
    if (envGiven) {
      lua_pushvalue(L, 3);
      if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return {1};
  }
  lua_pushnil(L);
  lua_insert(L, -2);
  return {2};
}

// dofile(name): runs the module `name` as loadfile finds it and returns what it returns. Upvalue: the
// sandbox's loadfile.
int DoModule(lua_State* L) {
  luaL_checkstring(L, 1);
  lua_settop(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_call(L, 1, 2);
  if (lua_isnil(L, -2)) return lua_error(L);
  lua_pop(L, 1);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

// package.searchers becomes the preload table alone, until the client adds its loaders; nothing of the
// package library looks at files any more.
void NarrowPackage(lua_State* L, int package) {
  for (const char* name : {"loadlib", "searchpath", "path"}) {
    lua_pushnil(L);
    lua_setfield(L, package, name);
  }
  lua_pushliteral(L, "");
  lua_setfield(L, package, "cpath");
  lua_getfield(L, package, "searchers");
  int searchers = lua_gettop(L);
  for (auto i = static_cast<lua_Integer>(lua_rawlen(L, searchers)); i >= 2; --i) {
    lua_pushnil(L);
    lua_rawseti(L, searchers, i);
  }
  lua_pop(L, 1);
}

// coroutine.create(f) and coroutine.wrap(f) with the time limit's check in the new coroutine (call_limit.h).
// Upvalue: the library's function. wrap's result keeps its coroutine as its first upvalue.
int CreateWatched(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  lua_State* co = lua_tothread(L, -1);
  if (!co && lua_getupvalue(L, -1, 1)) {
    co = lua_tothread(L, -1);
    lua_pop(L, 1);
  }
  if (co) WatchCoroutine(co);
  return 1;
}

void WatchCoroutines(lua_State* L, int loaded) {
  lua_getfield(L, loaded, "coroutine");
  for (const char* name : {"create", "wrap"}) {
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, CreateWatched, 1);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);
}

// The debug table with only its read-only tools for error reports.
void NarrowDebug(lua_State* L, int loaded) {
  lua_getfield(L, loaded, "debug");
  int full = lua_gettop(L);
  lua_createtable(L, 0, 2);
  for (const char* kept : {"traceback", "getinfo"}) {
    lua_getfield(L, full, kept);
    lua_setfield(L, -2, kept);
  }
  lua_pushvalue(L, -1);
  lua_setfield(L, loaded, "debug");
  lua_setglobal(L, "debug");
  lua_pop(L, 1);
}

// os.exit([code]): true or nothing is success, false is failure, a number is the code itself.
void Exit(lua_State* L) {
  int code = EXIT_SUCCESS;
  if (lua_isboolean(L, 1)) {
    code = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
  } else if (!lua_isnoneornil(L, 1)) {
    code = Stack<int>::Get(L, 1);
  }
  engine::QuitApplication(code);
}

// The os table keeps the clock and the calendar, and its exit becomes the orderly quit.
void NarrowOs(lua_State* L, int loaded, int globals) {
  lua_getfield(L, loaded, "os");
  int full = lua_gettop(L);
  lua_createtable(L, 0, 5);
  for (const char* kept : {"clock", "time", "date", "difftime"}) {
    lua_getfield(L, full, kept);
    lua_setfield(L, -2, kept);
  }
  PushNative(L, MakeCallable("exit", Exit));
  lua_setfield(L, -2, "exit");
  lua_pushvalue(L, -1);
  lua_setfield(L, loaded, "os");
  lua_setfield(L, globals, "os");
  lua_pop(L, 1);
}

void Remove(lua_State* L, int table, const char* name) {
  lua_pushnil(L);
  lua_setfield(L, table, name);
}

}  // namespace

void InstallSandbox(lua_State* L) {
  int top = lua_gettop(L);
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  int loaded = lua_gettop(L);
  NarrowDebug(L, loaded);
  WatchCoroutines(L, loaded);

  lua_pushglobaltable(L);
  int globals = lua_gettop(L);
  lua_getfield(L, globals, "load");
  lua_pushcclosure(L, LoadTextOnly, 1);
  lua_setfield(L, globals, "load");
  PushNative(L, MakeCallable("loadfile", LoadModule));
  lua_pushvalue(L, -1);
  lua_setfield(L, globals, "loadfile");
  lua_pushcclosure(L, DoModule, 1);
  lua_setfield(L, globals, "dofile");

  lua_getfield(L, loaded, "package");
  NarrowPackage(L, lua_gettop(L));
  NarrowOs(L, loaded, globals);
  Remove(L, loaded, "io");
  Remove(L, globals, "io");
  lua_settop(L, top);
}

}  // namespace script::detail

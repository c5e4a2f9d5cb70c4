#include "script/sandbox.h"

#include <cstdlib>

#include "engine/application.h"
#include "script/callable.h"
#include "script/native.h"

namespace script::detail {

namespace {

// load(chunk, name, mode, env) and loadfile(name, mode, env) with the mode always "t". Upvalues: the
// library's function and the stack index of its mode argument. Arguments after the mode keep whether
// they were given (load and loadfile tell "no environment" from an explicit nil).
int LoadTextOnly(lua_State* L) {
  const auto modeIndex = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
  if (lua_gettop(L) < modeIndex) lua_settop(L, modeIndex);
  lua_pushliteral(L, "t");
  lua_replace(L, modeIndex);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

void WrapLoader(lua_State* L, int table, const char* name, int modeIndex) {
  lua_getfield(L, table, name);
  lua_pushinteger(L, modeIndex);
  lua_pushcclosure(L, LoadTextOnly, 2);
  lua_setfield(L, table, name);
}

// dofile(name): runs a text file (standard input without a name) and returns what it returns.
int DoTextFile(lua_State* L) {
  const char* name = luaL_optstring(L, 1, nullptr);
  lua_settop(L, 1);
  if (luaL_loadfilex(L, name, "t") != LUA_OK) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

// The searcher of Lua files along package.path, loading text only. Upvalues: the package table and the
// library's package.searchpath (kept, so that a script replacing the field does not change the search).
int SearchTextFile(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_pushvalue(L, 1);
  if (lua_getfield(L, lua_upvalueindex(1), "path") != LUA_TSTRING)
    return luaL_error(L, "'package.path' must be a string");
  lua_call(L, 2, 2);
  if (lua_isnil(L, -2)) return 1;  // the list of files tried
  const char* file = lua_tostring(L, -2);
  if (luaL_loadfilex(L, file, "t") != LUA_OK) {
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file, lua_tostring(L, -1));
  }
  lua_pushstring(L, file);
  return 2;
}

// package.searchers becomes: the preload table, then Lua files as text.
void NarrowSearchers(lua_State* L, int package) {
  lua_pushnil(L);
  lua_setfield(L, package, "loadlib");
  lua_pushliteral(L, "");
  lua_setfield(L, package, "cpath");
  lua_getfield(L, package, "searchers");
  int searchers = lua_gettop(L);
  for (auto i = static_cast<lua_Integer>(lua_rawlen(L, searchers)); i >= 2; --i) {
    lua_pushnil(L);
    lua_rawseti(L, searchers, i);
  }
  lua_pushvalue(L, package);
  lua_getfield(L, package, "searchpath");
  lua_pushcclosure(L, SearchTextFile, 2);
  lua_rawseti(L, searchers, 2);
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

  lua_pushglobaltable(L);
  int globals = lua_gettop(L);
  WrapLoader(L, globals, "load", 3);
  WrapLoader(L, globals, "loadfile", 2);
  lua_pushcfunction(L, DoTextFile);
  lua_setfield(L, globals, "dofile");

  lua_getfield(L, loaded, "package");
  NarrowSearchers(L, lua_gettop(L));

  lua_getfield(L, loaded, "os");
  int os = lua_gettop(L);
  Remove(L, os, "execute");
  PushNative(L, MakeCallable("exit", Exit));
  lua_setfield(L, os, "exit");

  lua_getfield(L, loaded, "io");
  Remove(L, lua_gettop(L), "popen");
  lua_settop(L, top);
}

}  // namespace script::detail

#include "script/syntax_check.h"

#include <lua.hpp>
#include <memory>

namespace script {

std::optional<std::string> SyntaxError(std::string_view code, std::string_view fileName) {
  std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), &lua_close);
  if (!state) return std::string(fileName) + ": not enough memory to compile";
  lua_State* L = state.get();
  // "=?" makes every message start with "?:", which is then replaced by the whole name.
  if (luaL_loadbufferx(L, code.data(), code.size(), "=?", "t") == LUA_OK) return std::nullopt;
  const char* raw = lua_tostring(L, -1);
  std::string message = raw ? raw : "cannot compile";
  if (message.rfind("?:", 0) == 0) return std::string(fileName) + message.substr(1);
  return std::string(fileName) + ": " + message;  // a binary chunk's refusal names no line
}

}  // namespace script

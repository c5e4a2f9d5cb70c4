/*
 * Shared helpers behind the Stack conversions: they word the argument errors and report a Lua
 * stack that cannot grow as a C++ exception.
 */
#include "script/stack.h"

namespace script::detail {

void ThrowExpected(lua_State* L, int index, std::string_view expected) {
  std::string got = lua_isnone(L, index) ? std::string("no value") : TypeNameAt(L, index);
  throw ArgError(index, std::string(expected) + " expected, got " + got);
}

std::string ClassNameOf(const ClassInfo* info, const std::type_info& type) {
  return info ? info->name : std::string(type.name());
}

// lua_checkstack returns false instead of raising a Lua error, so the failure unwinds through C++
// destructors.
void EnsureStack(lua_State* L, int extra) {
  if (!lua_checkstack(L, extra)) throw Error("Lua stack overflow");
}

}  // namespace script::detail

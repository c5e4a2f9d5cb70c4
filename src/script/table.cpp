/*
 * Implements the table operations that need no template. The metatable and length calls push the
 * referenced table, work relative to the stack top and leave the cleanup to StackGuard.
 */
#include "script/table.h"

namespace script {

Table Table::New(lua_State* L) {
  detail::StackGuard guard(L);
  lua_newtable(L);
  // The handle is built from the top slot before the guard's destructor runs.
  return Table(L, -1);
}

void Table::SetMetatable(const Table& metatable) const {
  lua_State* L = RequireState("setting a metatable");
  detail::StackGuard guard(L);
  detail::EnsureStack(L, 2);
  Push(L);
  if (metatable.Valid()) {
    metatable.Push(L);
  } else {
    lua_pushnil(L);
  }
  lua_setmetatable(L, -2);
}

Table Table::Metatable() const {
  lua_State* L = RequireState("reading a metatable");
  detail::StackGuard guard(L);
  detail::EnsureStack(L, 2);
  Push(L);
  // lua_getmetatable pushes nothing when there is no metatable, so slot -1 would still be the
  // table itself.
  if (!lua_getmetatable(L, -1)) return {};
  return Table(L, -1);
}

std::size_t Table::Length() const {
  lua_State* L = RequireState("table length");
  detail::StackGuard guard(L);
  Push(L);
  return lua_rawlen(L, -1);
}

}  // namespace script

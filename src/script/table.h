#pragma once
// A handle to a Lua table. Reads and writes are raw (no metamethods run), so they cannot raise Lua
// errors from C++ code.
//
//   script::Table env = script::Table::New(L);
//   env.Set("self", component);
//   auto update = env.Get<script::Function<void()>>("update");  // empty when the script has none

#include <cstddef>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "script/call.h"
#include "script/reference.h"
#include "script/stack.h"

namespace script {

class Table : public Reference {
 public:
  Table() = default;
  explicit Table(Reference reference) : Reference(std::move(reference)) {}
  Table(lua_State* L, int index) : Reference(L, index) {}
  // A new empty table of the environment `L` belongs to.
  static Table New(lua_State* L);

  template <class K, class V>
  void Set(const K& key, V&& value) const {
    lua_State* L = RequireState("table write");
    detail::StackGuard guard(L);
    detail::EnsureStack(L, 3);
    Push(L);
    PushValue(L, key);
    PushValue(L, std::forward<V>(value));
    lua_rawset(L, -3);
  }

  // The value under `key` as a V. nil reads as the empty value of optional, Table and Function handles;
  // other kinds throw Error for nil or a value of the wrong kind.
  template <class V, class K>
  V Get(const K& key) const {
    static_assert(!std::is_same_v<V, std::string_view>, "a view would outlive the Lua value");
    lua_State* L = RequireState("table read");
    detail::StackGuard guard(L);
    detail::EnsureStack(L, 2);
    Push(L);
    PushValue(L, key);
    lua_rawget(L, -2);
    try {
      return Stack<V>::Get(L, -1);
    } catch (const ArgError& error) {
      throw Error("table field " + KeyText(key) + ": " + error.what());
    }
  }

  // Lua's type of the value under `key` (LUA_TNIL when absent).
  template <class K>
  int TypeOf(const K& key) const {
    lua_State* L = RequireState("table read");
    detail::StackGuard guard(L);
    detail::EnsureStack(L, 2);
    Push(L);
    PushValue(L, key);
    return lua_rawget(L, -2);
  }
  template <class K>
  bool Has(const K& key) const {
    return TypeOf(key) != LUA_TNIL;
  }

  // Calls visit(key, value) with every entry whose key and value are both strings (numbers are not taken
  // for strings), raw, in Lua's order, which is none in particular. The views live for the call only.
  template <class Visit>
  void ForEachString(Visit&& visit) const {
    lua_State* L = RequireState("table walk");
    detail::StackGuard guard(L);
    detail::EnsureStack(L, 3);
    Push(L);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING) {
        std::size_t keyLength = 0, valueLength = 0;
        const char* key = lua_tolstring(L, -2, &keyLength);
        const char* value = lua_tolstring(L, -1, &valueLength);
        visit(std::string_view(key, keyLength), std::string_view(value, valueLength));
      }
      lua_pop(L, 1);
    }
  }

  // Attaches `metatable` (an empty handle removes the metatable).
  void SetMetatable(const Table& metatable) const;
  Table Metatable() const;
  // The raw length (border) of the sequence part.
  std::size_t Length() const;

 private:
  template <class K>
  static std::string KeyText(const K& key) {
    if constexpr (std::is_arithmetic_v<K>) {
      return std::to_string(key);
    } else {
      return "'" + std::string(key) + "'";
    }
  }
};

template <>
struct Stack<Table> {
  static void Push(lua_State* L, const Table& table) { table.Push(L); }
  static Table Get(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return {};
    if (lua_type(L, index) != LUA_TTABLE) detail::ThrowExpected(L, index, "table");
    return Table(L, index);
  }
};

}  // namespace script

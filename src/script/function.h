#pragma once
// A typed handle to a Lua function (or any callable value): Function<R(A...)>.
//
//   script::Function<void(int, std::string)> f = table.Get<script::Function<void(int, std::string)>>("f");
//   if (f) f(1, "x");  // throws script::LuaError when the script raises an error
//
// Calls use lua_pcall with a message handler that keeps the traceback. R may be void, one value or a
// std::tuple of several.

#include <lua.hpp>
#include <string>
#include <type_traits>
#include <utility>

#include "script/call.h"
#include "script/reference.h"
#include "script/stack.h"

namespace script {

template <class Sig>
class Function;

template <class R, class... A>
class Function<R(A...)> : public Reference {
  static_assert(!std::is_same_v<std::remove_cvref_t<R>, std::string_view>,
                "a view would outlive the Lua value: return std::string");

 public:
  Function() = default;
  explicit Function(Reference reference) : Reference(std::move(reference)) {}
  Function(lua_State* L, int index) : Reference(L, index) {}

  R operator()(A... args) const {
    if constexpr (sizeof...(A) == 0 && std::is_void_v<R>) {
      // The engine's lifecycle calls: as lean as a bare lua_pcall when no script is running.
      if (lua_State* L = State(); L && detail::AtBaseLevel(L)) return detail::CallAtBaseLevel(L, Index());
    }
    return GuardedCall(std::forward<A>(args)...);
  }

 private:
  [[gnu::noinline]] R GuardedCall(A... args) const {
    lua_State* L = RequireState("call of a Lua function");
    detail::StackGuard guard(L);
    detail::EnsureStack(L, static_cast<int>(sizeof...(A)) + 2);
    const int handler = detail::PrepareMessageHandler(L);
    Push(L);
    (PushValue(L, args), ...);
    detail::ProtectedCall(L, static_cast<int>(sizeof...(A)), kResultCount<R>, handler);
    if constexpr (!std::is_void_v<R>) {
      try {
        // The results sit above the handler when it was pushed for this call, else above the old top.
        const int first = handler > guard.Top() ? handler + 1 : guard.Top() + 1;
        return Stack<std::remove_cvref_t<R>>::Get(L, first);
      } catch (const ArgError& error) {
        throw Error(std::string("bad result of a Lua function (") + error.what() + ")");
      }
    }
  }
};

namespace detail {
bool IsCallable(lua_State* L, int index);
}

template <class R, class... A>
struct Stack<Function<R(A...)>> {
  static void Push(lua_State* L, const Function<R(A...)>& function) { function.Push(L); }
  static Function<R(A...)> Get(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return {};
    if (!detail::IsCallable(L, index)) detail::ThrowExpected(L, index, "function");
    return Function<R(A...)>(L, index);
  }
};

}  // namespace script

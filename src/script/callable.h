#pragma once
// Native functions made from C++ callables: free functions, lambdas, member function pointers, and
// std::function values crossing to Lua. Arguments are read with Stack<T>::Get, results pushed with
// Stack<T>::Push; a callable whose first parameter is lua_State* receives the calling state and may
// read the stack itself (it must not raise Lua errors: throw a C++ exception instead), and one that
// returns script::Pushed has pushed its results itself.

#include <functional>
#include <lua.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "script/function.h"
#include "script/native.h"
#include "script/stack.h"

namespace script::detail {

// The shape of a callable: result and parameters (and the class of a member function pointer).
template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  using Class = void;
};
template <class R, class... A>
struct Signature<R (*)(A...)> : Signature<R(A...)> {};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R(A...)> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> : Signature<R(A...)> {
  using Class = C;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R(A...)> {
  using Class = const C;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R(A...)> {
  using Class = C;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R(A...)> {
  using Class = const C;
};
template <class F>
requires requires {
  &F::operator();
}
struct Signature<F> : Signature<decltype(&F::operator())> {
  using Class = void;
};
template <class R, class... A>
struct Signature<std::function<R(A...)>> : Signature<R(A...)> {};

// How one parameter is read and handed over. Exposed classes and engine objects taken by reference are
// held as pointers into their userdata; everything else is held as a value.
template <class A>
struct Arg {
  using D = std::remove_cvref_t<A>;
  static constexpr bool kState = std::is_same_v<D, lua_State*>;
  static constexpr bool kByPointer = std::is_lvalue_reference_v<A> && (kEngineObject<D> || ExposedClass<D>);
  using Holder = std::conditional_t<kByPointer, D*, D>;

  static Holder Read(lua_State* L, int index) {
    if constexpr (kState) {
      return L;
    } else if constexpr (kByPointer) {
      return &GetReference<D>(L, index);
    } else {
      return Stack<D>::Get(L, index);
    }
  }
  static A Pass(Holder& holder) {
    if constexpr (kByPointer) {
      return *holder;
    } else if constexpr (std::is_lvalue_reference_v<A>) {
      return holder;
    } else {
      return std::move(holder);
    }
  }
};

template <class... A>
constexpr bool FirstIsState() {
  if constexpr (sizeof...(A) == 0) {
    return false;
  } else {
    return Arg<std::tuple_element_t<0, std::tuple<A...>>>::kState;
  }
}

// Reads the arguments from stack index `first`, calls `fn` with them and pushes its result.
template <class R, class... A, class Fn, std::size_t... I>
int ApplyAt(lua_State* L, int first, Fn& fn, std::index_sequence<I...>) {
  constexpr int shift = FirstIsState<A...>() ? 1 : 0;
  std::tuple<typename Arg<A>::Holder...> holders{Arg<A>::Read(L, first + static_cast<int>(I) - shift)...};
  if constexpr (std::is_void_v<R>) {
    fn(Arg<A>::Pass(std::get<I>(holders))...);
    return 0;
  } else if constexpr (std::is_same_v<R, Pushed>) {
    return fn(Arg<A>::Pass(std::get<I>(holders))...).count;
  } else {
    decltype(auto) result = fn(Arg<A>::Pass(std::get<I>(holders))...);
    EnsureStack(L, kResultCount<std::remove_cvref_t<R>>);
    PushValue(L, std::forward<decltype(result)>(result));
    return kResultCount<std::remove_cvref_t<R>>;
  }
}

template <class R, class... A, class Fn>
int Apply(lua_State* L, int first, Fn& fn, std::tuple<A...>*) {
  return ApplyAt<R, A...>(L, first, fn, std::index_sequence_for<A...>{});
}

// A free function, static function or lambda; Lua arguments start at `first`.
template <class T>
struct IsFunction : std::false_type {};
template <class Sig>
struct IsFunction<Function<Sig>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsStdVector : std::false_type {};
template <class T, class A>
struct IsStdVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsRefOrShared : std::false_type {};
template <class T>
struct IsRefOrShared<engine::Ref<T>> : std::true_type {
  using element_type = T;
};
template <class T>
struct IsRefOrShared<std::shared_ptr<T>> : std::true_type {
  using element_type = T;
};

// The Lua type a C++ parameter or result type crosses as.
template <class T>
LuaType DescribeType() {
  using D = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<D, bool>) {
    return {"boolean"};
  } else if constexpr (std::is_integral_v<D>) {
    return {"integer"};
  } else if constexpr (std::is_floating_point_v<D>) {
    return {"number"};
  } else if constexpr (std::is_convertible_v<D, std::string_view> || std::is_same_v<D, Bytes> ||
                       std::is_same_v<D, std::span<const std::uint8_t>>) {
    return {"string"};
  } else if constexpr (std::is_base_of_v<Reference, D>) {
    return {IsFunction<D>::value ? "function" : "table"};  // a Function<Sig> or a Table handle
  } else if constexpr (IsOptional<D>::value) {
    LuaType inner = DescribeType<typename D::value_type>();
    inner.optional = true;
    return inner;
  } else if constexpr (IsStdVector<D>::value && !std::is_same_v<D, std::vector<std::uint8_t>>) {
    LuaType inner = DescribeType<typename D::value_type>();
    inner.list = true;
    return inner;
  } else if constexpr (std::is_pointer_v<D>) {
    return {"", typeid(std::remove_cv_t<std::remove_pointer_t<D>>), true};
  } else if constexpr (IsRefOrShared<D>::value) {
    return {"", typeid(std::remove_cv_t<typename IsRefOrShared<D>::element_type>), true};
  } else {
    return {"", typeid(D)};
  }
}

template <class... A>
std::vector<LuaType> DescribeParams(std::tuple<A...>*) {
  std::vector<LuaType> params;
  (
      [&] {
        if constexpr (!Arg<A>::kState) params.push_back(DescribeType<A>());
      }(),
      ...);
  return params;
}

template <class R>
std::vector<LuaType> DescribeResult() {
  if constexpr (std::is_void_v<R> || std::is_same_v<R, Pushed>) {
    return {};
  } else {
    return {DescribeType<R>()};
  }
}

template <class F>
class CallableNative final : public NativeFunction {
 public:
  CallableNative(std::string name, F function, int first)
      : NativeFunction(std::move(name)), function_(std::move(function)), first_(first) {}
  int Call(lua_State* L) override {
    using Sig = Signature<F>;
    return Apply<typename Sig::Result>(L, first_, function_, static_cast<typename Sig::Args*>(nullptr));
  }
  std::vector<LuaType> ParamTypes() const override {
    std::vector<LuaType> params = DescribeParams(static_cast<typename Signature<F>::Args*>(nullptr));
    if (SelfFirst() && !params.empty()) params.erase(params.begin());  // self, given by the ':' call
    return params;
  }
  std::vector<LuaType> ResultTypes() const override {
    return DescribeResult<typename Signature<F>::Result>();
  }

 private:
  F function_;
  int first_;
};

// A member function pointer called on the object at index 1 (of class T, the exposed class).
template <class T, class F>
class MemberNative final : public NativeFunction {
 public:
  MemberNative(std::string name, F member) : NativeFunction(std::move(name)), member_(member) {
    SetSelfFirst(true);
  }
  int Call(lua_State* L) override {
    using Sig = Signature<F>;
    T& self = GetReference<T>(L, 1);
    auto call = [this, &self](auto&&... args) -> decltype(auto) {
      return (self.*member_)(std::forward<decltype(args)>(args)...);
    };
    return Apply<typename Sig::Result>(L, 2, call, static_cast<typename Sig::Args*>(nullptr));
  }
  std::vector<LuaType> ParamTypes() const override {
    return DescribeParams(static_cast<typename Signature<F>::Args*>(nullptr));
  }
  std::vector<LuaType> ResultTypes() const override {
    return DescribeResult<typename Signature<F>::Result>();
  }

 private:
  F member_;
};

template <class F>
std::unique_ptr<NativeFunction> MakeCallable(std::string name, F function, int first = 1) {
  return std::make_unique<CallableNative<F>>(std::move(name), std::move(function), first);
}

}  // namespace script::detail

namespace script {

// C++ callbacks cross to Lua as functions; Lua functions arrive as std::function wrapping a Function.
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  static void Push(lua_State* L, const std::function<R(A...)>& function) {
    if (!function) {
      lua_pushnil(L);
      return;
    }
    detail::PushNative(L, detail::MakeCallable("function", function));
  }
  static std::function<R(A...)> Get(lua_State* L, int index) {
    Function<R(A...)> function = Stack<Function<R(A...)>>::Get(L, index);
    if (!function) return {};
    return [function](A... args) -> R { return function(std::forward<A>(args)...); };
  }
};

}  // namespace script

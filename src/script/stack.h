#pragma once
// How C++ values cross to and from Lua's stack: Stack<T>::Push(L, value) and Stack<T>::Get(L, index).
//
//   bool, integers (range-checked), float (range-checked), double, enums (as integers)
//   std::string, std::string_view (arguments only), const char* (push only)
//   Bytes (std::vector<std::uint8_t>) and std::span<const std::uint8_t>: byte arrays as Lua strings
//   std::optional<T>: nil for none;  std::vector<T>: a sequence table;  std::tuple<T...>: several values
//   Table, Function<Sig>, std::function<Sig>: see table.h and function.h
//   T* and engine::Ref<T> of an engine object (GameObject, components): the object's userdata, holding a
//     weak handle; a destroyed object reads back as nullptr
//   any other exposed class T: by value (Lua owns a copy), as std::shared_ptr<T> (shared), or as T& / T*
//     arguments pointing into the userdata
//
// Get throws ArgError for a value of the wrong kind; the trampoline turns it into a Lua error.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <lua.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/object.h"
#include "script/class_info.h"
#include "script/error.h"

namespace script {

using Bytes = std::vector<std::uint8_t>;

// The return type of a native function that pushed its results itself (count of values pushed).
struct Pushed {
  int count = 0;
};

template <class T>
struct Stack;

namespace detail {

[[noreturn]] void ThrowExpected(lua_State* L, int index, std::string_view expected);
std::string ClassNameOf(const ClassInfo* info, const std::type_info& type);
// Room for `extra` more values, or an Error.
void EnsureStack(lua_State* L, int extra);

template <class T>
constexpr bool kEngineObject = std::is_base_of_v<engine::Object, T>;

// The object at `index` as a T*: nullptr for nil, none, or a destroyed engine object. ArgError for a
// value that is not a T.
template <class T>
T* GetPointer(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return nullptr;
  const ClassInfo* info = nullptr;
  Box* box = ToBox(L, index, &info);
  const ClassInfo* target = ClassOf<T>();
  if (box && info->engineObject) {
    if constexpr (kEngineObject<T>) {
      engine::Object* object = engine::Object::Resolve(box->handle);
      if (!object) return nullptr;
      if (info == target) return static_cast<T*>(object);
      if (T* cast = dynamic_cast<T*>(object)) return cast;
    }
  } else if (box && target) {
    if constexpr (!kEngineObject<T>) {
      if (void* p = Upcast(info, box->ptr, target)) return static_cast<T*>(p);
    }
  }
  ThrowExpected(L, index, ClassNameOf(target, typeid(T)));
}

// Same, but a destroyed engine object is an error (for self and T& arguments).
template <class T>
T& GetReference(lua_State* L, int index) {
  if (T* p = GetPointer<T>(L, index)) return *p;
  if constexpr (kEngineObject<T>) {
    const ClassInfo* info = nullptr;
    if (ToBox(L, index, &info)) throw ArgError(index, "destroyed " + info->name);
  }
  ThrowExpected(L, index, ClassNameOf(ClassOf<T>(), typeid(T)));
}

template <class T>
const ClassInfo* RequireClass() {
  const ClassInfo* info = ClassOf<T>();
  if (!info) throw Error("C++ type " + ClassNameOf(nullptr, typeid(T)) + " is not exposed to Lua");
  return info;
}

template <class T>
struct IsExposedClass : std::bool_constant<std::is_class_v<T>> {};

}  // namespace detail

// Exposed classes (the fallback for every class type without its own specialization).
template <class T>
struct Stack {
  static constexpr bool kExposedClass = true;

  static void Push(lua_State* L, const T& value) {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    static_assert(!detail::kEngineObject<T>, "engine objects cross as pointers or Refs, never by value");
    const detail::ClassInfo* info = detail::RequireClass<T>();
    auto copy = std::make_shared<T>(value);
    detail::PushBox(L, info, copy.get(), copy);
  }
  static void Push(lua_State* L, T&& value) {
    const detail::ClassInfo* info = detail::RequireClass<T>();
    auto moved = std::make_shared<T>(std::move(value));
    detail::PushBox(L, info, moved.get(), moved);
  }
  static T Get(lua_State* L, int index) { return detail::GetReference<T>(L, index); }
};

template <class T>
concept ExposedClass = requires {
  Stack<T>::kExposedClass;
};

// Engine objects by pointer; exposed non-engine classes as pointers into their userdata (arguments).
template <class T>
struct Stack<T*> {
  static void Push(lua_State* L, T* object) {
    static_assert(detail::kEngineObject<T>,
                  "only engine objects cross as pointers: pass other classes by value or shared_ptr");
    detail::PushObject(L, object, detail::ClassOf<std::remove_cv_t<T>>());
  }
  static T* Get(lua_State* L, int index) { return detail::GetPointer<std::remove_cv_t<T>>(L, index); }
};

template <class T>
struct Stack<engine::Ref<T>> {
  static void Push(lua_State* L, const engine::Ref<T>& ref) { Stack<T*>::Push(L, ref.Get()); }
  static engine::Ref<T> Get(lua_State* L, int index) { return engine::Ref<T>(Stack<T*>::Get(L, index)); }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
  static_assert(!detail::kEngineObject<T>, "engine objects are owned by the engine");
  static void Push(lua_State* L, const std::shared_ptr<T>& value) {
    if (!value) {
      lua_pushnil(L);
      return;
    }
    auto owner = std::const_pointer_cast<std::remove_cv_t<T>>(value);
    detail::PushBox(L, detail::RequireClass<std::remove_cv_t<T>>(), owner.get(), owner);
  }
  static std::shared_ptr<T> Get(lua_State* L, int index) {
    T* p = detail::GetPointer<std::remove_cv_t<T>>(L, index);
    if (!p) return nullptr;
    const detail::ClassInfo* info = nullptr;
    detail::Box* box = detail::ToBox(L, index, &info);
    return std::shared_ptr<T>(box->owner, p);
  }
};

template <>
struct Stack<bool> {
  static void Push(lua_State* L, bool value) { lua_pushboolean(L, value); }
  static bool Get(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Stack<T> {
  static void Push(lua_State* L, T value) { lua_pushinteger(L, static_cast<lua_Integer>(value)); }
  static T Get(lua_State* L, int index) {
    int isNumber = 0;
    lua_Integer value = lua_tointegerx(L, index, &isNumber);
    if (!isNumber) {
      if (lua_type(L, index) == LUA_TNUMBER) throw ArgError(index, "number has no integer representation");
      detail::ThrowExpected(L, index, "number");
    }
    if constexpr (std::is_unsigned_v<T>) {
      if (value < 0 || static_cast<std::uint64_t>(value) > std::numeric_limits<T>::max())
        throw ArgError(index, "number out of range");
    } else if constexpr (sizeof(T) < sizeof(lua_Integer)) {
      if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        throw ArgError(index, "number out of range");
    }
    return static_cast<T>(value);
  }
};

template <class T>
requires std::is_floating_point_v<T>
struct Stack<T> {
  static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
  static T Get(lua_State* L, int index) {
    int isNumber = 0;
    lua_Number value = lua_tonumberx(L, index, &isNumber);
    if (!isNumber) detail::ThrowExpected(L, index, "number");
    if constexpr (sizeof(T) < sizeof(lua_Number)) {
      // A finite number beyond the narrower type has no value there; infinities and NaN carry over.
      if (std::isfinite(value) &&
          (value > std::numeric_limits<T>::max() || value < -std::numeric_limits<T>::max()))
        throw ArgError(index, "number out of range");
    }
    return static_cast<T>(value);
  }
};

template <class T>
requires std::is_enum_v<T>
struct Stack<T> {
  using Underlying = std::underlying_type_t<T>;
  static void Push(lua_State* L, T value) { Stack<Underlying>::Push(L, static_cast<Underlying>(value)); }
  static T Get(lua_State* L, int index) { return static_cast<T>(Stack<Underlying>::Get(L, index)); }
};

template <>
struct Stack<std::string_view> {
  static void Push(lua_State* L, std::string_view value) { lua_pushlstring(L, value.data(), value.size()); }
  // A view into the Lua string: valid while the value stays on the stack (a native call's arguments).
  static std::string_view Get(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) detail::ThrowExpected(L, index, "string");
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return {text, length};
  }
};

template <>
struct Stack<std::string> {
  static void Push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
  static std::string Get(lua_State* L, int index) {
    return std::string(Stack<std::string_view>::Get(L, index));
  }
};

template <>
struct Stack<const char*> {
  static void Push(lua_State* L, const char* value) {
    if (value) {
      lua_pushstring(L, value);
    } else {
      lua_pushnil(L);
    }
  }
};

template <std::size_t N>
struct Stack<char[N]> {
  static void Push(lua_State* L, const char (&value)[N]) { lua_pushstring(L, value); }
};

template <>
struct Stack<std::nullptr_t> {
  static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <>
struct Stack<Bytes> {
  static void Push(lua_State* L, const Bytes& value) {
    lua_pushlstring(L, reinterpret_cast<const char*>(value.data()), value.size());
  }
  static Bytes Get(lua_State* L, int index) {
    auto view = Stack<std::string_view>::Get(L, index);
    return Bytes(view.begin(), view.end());
  }
};

template <>
struct Stack<std::span<const std::uint8_t>> {
  static void Push(lua_State* L, std::span<const std::uint8_t> value) {
    lua_pushlstring(L, reinterpret_cast<const char*>(value.data()), value.size());
  }
  // A view into the Lua string, like std::string_view.
  static std::span<const std::uint8_t> Get(lua_State* L, int index) {
    auto view = Stack<std::string_view>::Get(L, index);
    return {reinterpret_cast<const std::uint8_t*>(view.data()), view.size()};
  }
};

template <class T>
struct Stack<std::optional<T>> {
  static void Push(lua_State* L, const std::optional<T>& value) {
    if (value) {
      Stack<T>::Push(L, *value);
    } else {
      lua_pushnil(L);
    }
  }
  static std::optional<T> Get(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return std::nullopt;
    return Stack<T>::Get(L, index);
  }
};

template <class T>
requires(!std::is_same_v<T, std::uint8_t>) struct Stack<std::vector<T>> {
  static void Push(lua_State* L, const std::vector<T>& values) {
    lua_createtable(L, static_cast<int>(values.size()), 0);
    lua_Integer i = 0;
    for (const T& value : values) {
      detail::EnsureStack(L, 2);
      Stack<T>::Push(L, value);
      lua_rawseti(L, -2, ++i);
    }
  }
  static std::vector<T> Get(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE) detail::ThrowExpected(L, index, "table");
    int table = lua_absindex(L, index);
    std::vector<T> values;
    lua_Integer length = static_cast<lua_Integer>(lua_rawlen(L, table));
    values.reserve(static_cast<std::size_t>(length));
    detail::EnsureStack(L, 2);
    for (lua_Integer i = 1; i <= length; ++i) {
      lua_rawgeti(L, table, i);
      try {
        values.push_back(Stack<T>::Get(L, -1));
      } catch (const ArgError& error) {
        lua_pop(L, 1);
        throw ArgError(index, "element #" + std::to_string(i) + ": " + error.what());
      }
      lua_pop(L, 1);
    }
    return values;
  }
};

template <class... T>
struct Stack<std::tuple<T...>> {
  static constexpr int kCount = sizeof...(T);
  static void Push(lua_State* L, const std::tuple<T...>& values) {
    detail::EnsureStack(L, kCount);
    std::apply(
        [L](const auto&... value) { (Stack<std::remove_cvref_t<decltype(value)>>::Push(L, value), ...); },
        values);
  }
  static std::tuple<T...> Get(lua_State* L, int index) {
    int first = lua_absindex(L, index);
    return GetAt(L, first, std::index_sequence_for<T...>{});
  }

 private:
  template <std::size_t... I>
  static std::tuple<T...> GetAt(lua_State* L, int first, std::index_sequence<I...>) {
    return std::tuple<T...>{Stack<T>::Get(L, first + static_cast<int>(I))...};
  }
};

// Number of Lua values a C++ result stands for.
template <class R>
inline constexpr int kResultCount = 1;
template <>
inline constexpr int kResultCount<void> = 0;
template <class... T>
inline constexpr int kResultCount<std::tuple<T...>> = sizeof...(T);

// Pushes one C++ value (any of the kinds above; references to engine objects push the object).
template <class V>
void PushValue(lua_State* L, V&& value) {
  using D = std::remove_cvref_t<V>;
  if constexpr (detail::kEngineObject<D>) {
    Stack<D*>::Push(L, const_cast<D*>(&value));
  } else if constexpr (std::is_array_v<D>) {
    lua_pushstring(L, value);
  } else {
    Stack<D>::Push(L, std::forward<V>(value));
  }
}

}  // namespace script

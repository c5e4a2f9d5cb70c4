#pragma once
// Lua conversions looked up by C++ type at run time. The component registry describes a field by its
// std::type_index and address only (the engine does not know Lua), so the binding layer keeps, per type,
// the Stack<V> conversion that a field of that type crosses with.
//
// Known from the start: bool, the integer types, float, double, std::string, text assets
// (engine::TextAssetRef), glm::vec2 (Vector2), glm::vec3 (Vector3), glm::vec4 (Color), and std::vector
// of each. Exposed classes add theirs when
// they are exposed (script/class.h): a plain struct S (an aggregate, as the structs registered with
// RegisterStruct are) adds S and std::vector<S>; an engine object class T adds engine::Ref<T> and
// std::vector<engine::Ref<T>>. A field of any other type (glm::quat, for example) has no Lua
// form and stays a scene field only; so does an enumeration until AddValueType<E>() names it. Main thread
// only.

#include <lua.hpp>
#include <typeindex>

#include "script/stack.h"

namespace script::detail {

struct ValueType {
  std::type_index type = typeid(void);  // the C++ type it converts, for the editors' annotations
  void (*push)(lua_State* L, const void* value);
  // Reads the Lua value at `index` completely, then assigns it; a value of the wrong kind throws ArgError
  // and leaves `value` as it was.
  void (*assign)(lua_State* L, int index, void* value);
};

// The conversion of `type`, or nullptr when none is known.
const ValueType* FindValueType(std::type_index type);
void AddValueType(std::type_index type, ValueType conversion);

template <class V>
ValueType MakeValueType() {
  return ValueType{
      typeid(V), [](lua_State* L, const void* value) { PushValue(L, *static_cast<const V*>(value)); },
      [](lua_State* L, int index, void* value) { *static_cast<V*>(value) = Stack<V>::Get(L, index); }};
}

template <class V>
void AddValueType() {
  AddValueType(typeid(V), MakeValueType<V>());
}

}  // namespace script::detail

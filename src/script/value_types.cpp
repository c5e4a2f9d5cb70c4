/*
 * Keeps one map from a C++ type to its Lua conversion, filled with the built-in types on first use
 * and extended by later registrations.
 */
#include "script/value_types.h"

#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/registry.h"
#include "engine/text_asset.h"

namespace script::detail {

namespace {

using Table = std::unordered_map<std::type_index, ValueType>;

template <class... V>
void AddWithVectors(Table& table) {
  (table.emplace(typeid(V), MakeValueType<V>()), ...);
  (table.emplace(typeid(std::vector<V>), MakeValueType<std::vector<V>>()), ...);
}

Table& Types() {
  // Built on the first call, so the built-in entries are in place before any lookup or
  // registration.
  static Table table = [] {
    Table builtIn;
    // long and long long are distinct types of one width; a field may use either.
    AddWithVectors<bool, signed char, unsigned char, short, unsigned short, int, unsigned, long,
                   unsigned long, long long, unsigned long long, float, double, std::string,
                   engine::TextAssetRef, glm::vec2, glm::vec3, glm::vec4>(builtIn);
    return builtIn;
  }();
  return table;
}

}  // namespace

// The pointer leads into the map and survives later additions, since unordered_map never moves its
// elements.
const ValueType* FindValueType(std::type_index type) {
  auto it = Types().find(type);
  return it == Types().end() ? nullptr : &it->second;
}

// The last registration of a type wins, even over a built-in one.
void AddValueType(std::type_index type, ValueType conversion) {
  Types().insert_or_assign(type, conversion);
}

}  // namespace script::detail

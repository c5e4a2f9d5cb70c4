// Json for scripts: Decode turns a JSON text into Lua values, Encode a Lua value into a JSON text, on the
// project's JSON library. Both are bounded (engine/json_read.h for the text; a depth and a count of values
// for the tables), and refusals are Lua errors that name the place: the line and column of the text, or
// the path of the table value ("Json.Encode: at .items[2]: a function has no JSON form").
#include <cmath>
#include <cstddef>
#include <lua.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/json_read.h"
#include "script/class.h"
#include "script/engine_bindings.h"
#include "script/error.h"

namespace script {

namespace {

constexpr engine::JsonLimits kScriptJsonLimits{.maxBytes = std::size_t{16} << 20, .maxDepth = 64};
constexpr std::size_t kMaxEncodedValues = std::size_t{1} << 20;

// A JSON document crossing between Lua and C++ (its Stack specialisation below does the work).
struct JsonValue {
  nlohmann::json value;
};

void PushJson(lua_State* L, const nlohmann::json& value) {
  detail::EnsureStack(L, 3);
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      lua_createtable(L, 0, static_cast<int>(std::min<std::size_t>(value.size(), 1 << 16)));
      for (const auto& [key, item] : value.items()) {
        lua_pushlstring(L, key.data(), key.size());
        PushJson(L, item);
        lua_rawset(L, -3);
      }
      return;
    case nlohmann::json::value_t::array: {
      lua_createtable(L, static_cast<int>(std::min<std::size_t>(value.size(), 1 << 16)), 0);
      lua_Integer index = 0;
      for (const auto& item : value) {
        PushJson(L, item);
        lua_rawseti(L, -2, ++index);
      }
      return;
    }
    case nlohmann::json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      lua_pushlstring(L, text.data(), text.size());
      return;
    }
    case nlohmann::json::value_t::boolean:
      lua_pushboolean(L, value.get<bool>());
      return;
    case nlohmann::json::value_t::number_integer:
      lua_pushinteger(L, value.get<std::int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(LUA_MAXINTEGER))
        lua_pushinteger(L, static_cast<lua_Integer>(number));
      else
        lua_pushnumber(L, static_cast<lua_Number>(number));
      return;
    }
    case nlohmann::json::value_t::number_float:
      lua_pushnumber(L, value.get<double>());
      return;
    default:  // null (and nothing else reaches here): nil, as a missing field reads
      lua_pushnil(L);
      return;
  }
}

// Reads the Lua value at `index` as JSON. A table whose keys are exactly 1..n is a list; one whose keys
// are all strings is an object (the empty table is the empty object). Everything else is refused, with
// the place of the value in `path`.
class Encoder {
 public:
  explicit Encoder(lua_State* L) : L_(L) {}

  nlohmann::json Read(int index, const std::string& path, int depth) {
    if (++count_ > kMaxEncodedValues)
      throw Error("Json.Encode: more than " + std::to_string(kMaxEncodedValues) + " values");
    switch (lua_type(L_, index)) {
      case LUA_TNIL:
        return nullptr;
      case LUA_TBOOLEAN:
        return lua_toboolean(L_, index) != 0;
      case LUA_TNUMBER:
        if (lua_isinteger(L_, index)) return static_cast<std::int64_t>(lua_tointeger(L_, index));
        if (!std::isfinite(lua_tonumber(L_, index)))
          Refuse(path, "a number that is not finite has no JSON form");
        return lua_tonumber(L_, index);
      case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L_, index, &length);
        return std::string(text, length);
      }
      case LUA_TTABLE:
        return ReadTable(lua_absindex(L_, index), path, depth);
      default:
        Refuse(path, std::string("a ") + luaL_typename(L_, index) + " has no JSON form");
    }
  }

 private:
  [[noreturn]] static void Refuse(const std::string& path, const std::string& why) {
    throw Error("Json.Encode: " + (path.empty() ? std::string() : "at " + path + ": ") + why);
  }

  nlohmann::json ReadTable(int index, const std::string& path, int depth) {
    // Deeper than a decoded text may be, which also ends a table that holds itself.
    if (depth >= kScriptJsonLimits.maxDepth)
      Refuse(path, "nested deeper than " + std::to_string(kScriptJsonLimits.maxDepth) + " levels");
    detail::EnsureStack(L_, 4);
    const std::size_t length = lua_rawlen(L_, index);
    std::size_t keys = 0;
    bool allStrings = true;
    lua_pushnil(L_);
    while (lua_next(L_, index) != 0) {
      ++keys;
      if (lua_type(L_, -2) != LUA_TSTRING) allStrings = false;
      lua_pop(L_, 1);
    }
    if (keys > 0 && keys == length) {
      nlohmann::json list = nlohmann::json::array();
      for (std::size_t i = 1; i <= length; ++i) {
        lua_rawgeti(L_, index, static_cast<lua_Integer>(i));
        list.push_back(Read(-1, path + "[" + std::to_string(i) + "]", depth + 1));
        lua_pop(L_, 1);
      }
      return list;
    }
    if (!allStrings) Refuse(path, "a table mixes list entries and other keys, or has keys that are no texts");
    nlohmann::json object = nlohmann::json::object();
    lua_pushnil(L_);
    while (lua_next(L_, index) != 0) {
      std::size_t length = 0;
      const char* key = lua_tolstring(L_, -2, &length);  // a string already: no conversion disturbs lua_next
      std::string name(key, length);
      object[name] = Read(-1, path + "." + name, depth + 1);
      lua_pop(L_, 1);
    }
    return object;
  }

  lua_State* L_;
  std::size_t count_ = 0;
};

}  // namespace

template <>
struct Stack<JsonValue> {
  static void Push(lua_State* L, const JsonValue& document) { PushJson(L, document.value); }
  static JsonValue Get(lua_State* L, int index) { return {Encoder(L).Read(index, "", 0)}; }
};

void BindJson() {
  Class<JsonApi>("Json")
      .Static("Decode",
              [](std::string_view text) {
                std::string error;
                auto document = engine::ParseJsonNamingThePlace(text, kScriptJsonLimits, error);
                if (!document) throw Error("Json.Decode: " + error);
                return JsonValue{std::move(*document)};
              })
      .Static("Encode", [](const JsonValue& document) {
        try {
          return document.value.dump();
        } catch (const nlohmann::json::type_error&) {
          throw Error("Json.Encode: a text is not valid UTF-8");
        }
      });
}

}  // namespace script

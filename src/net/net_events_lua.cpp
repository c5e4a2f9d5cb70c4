// Bot: what a load-test script reaches of the event lines (net/net_events.h) and of its run's settings.
#include <lua.hpp>
#include <optional>
#include <string>

#include "engine/application.h"
#include "framework/settings.h"
#include "net/lua_bindings.h"
#include "net/net_events.h"
#include "script/class.h"
#include "script/table.h"

namespace net {
namespace {

struct BotApi {};

// A mark's fields: text keys with text, number or boolean values; anything else is left out, so that a
// script's own tables cannot make a line of unbounded depth.
nlohmann::json FieldsOf(const std::optional<script::Table>& fields) {
  nlohmann::json object = nlohmann::json::object();
  lua_State* L = fields ? fields->State() : nullptr;
  if (!L) return object;
  const int top = lua_gettop(L);
  if (!lua_checkstack(L, 4)) return object;
  fields->Push(L);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      std::string key = lua_tostring(L, -2);
      switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN:
          object[key] = lua_toboolean(L, -1) != 0;
          break;
        case LUA_TNUMBER:
          if (lua_isinteger(L, -1))
            object[key] = lua_tointeger(L, -1);
          else
            object[key] = lua_tonumber(L, -1);
          break;
        case LUA_TSTRING: {
          std::size_t n = 0;
          const char* text = lua_tolstring(L, -1, &n);
          object[key] = std::string(text, n);
          break;
        }
        default:
          break;
      }
    }
    lua_pop(L, 1);
  }
  lua_settop(L, top);
  return object;
}

}  // namespace

void BindBot() {
  script::Class<BotApi>("Bot")
      .Static("Mark", [](std::string_view name,
                         std::optional<script::Table> fields) { events::Mark(name, FieldsOf(fields)); })
      .StaticProperty("Enabled", [] { return events::Enabled(); })
      .StaticProperty("Device",
                      [] {
                        const std::string& device = framework::Settings::Current().botDevice;
                        return device.empty() ? engine::DeviceUniqueIdentifier() : device;
                      })
      .StaticProperty("ThinkMs", [] { return framework::Settings::Current().botThinkMs; })
      .StaticProperty("Seconds", [] { return framework::Settings::Current().botSeconds; })
      .StaticProperty("Requests", [] { return framework::Settings::Current().botRequests; });
}

}  // namespace net

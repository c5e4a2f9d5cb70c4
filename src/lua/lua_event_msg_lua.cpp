/*
 * Lets scripts construct a text event from an ID and a string and access its content.
 */
#include "lua/lua_event_msg.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

void BindLuaEventMsg() {
  script::Class<LuaEventMsg>("LuaEventMsg")
      .Base<framework::MsgBase>()
      .Constructor<std::uint16_t, std::string>()
      .Field("content", &LuaEventMsg::content);
}

}  // namespace lua

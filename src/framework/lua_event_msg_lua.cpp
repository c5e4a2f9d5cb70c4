/*
 * Lets scripts build a LuaEventMsg from an ID and a text, with MsgBase as its base.
 */
#include "framework/lua_bindings.h"
#include "framework/lua_event_msg.h"
#include "script/class.h"

namespace framework {

void BindLuaEventMsg() {
  script::Class<LuaEventMsg>("LuaEventMsg")
      .Base<MsgBase>()
      .Constructor<std::uint16_t, std::string>()
      .Field("content", &LuaEventMsg::content);
}

}  // namespace framework

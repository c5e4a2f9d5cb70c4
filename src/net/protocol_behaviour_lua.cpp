/*
 * Exposes the protocol component to Lua: a script takes the current object from the static
 * Instance property, which is null while no component is awake, and calls the three name lookups
 * on it.
 */
#include "engine/text_asset.h"
#include "net/lua_bindings.h"
#include "net/protocol_behaviour.h"
#include "script/class.h"

namespace net {

void BindProtocolBehaviour() {
  script::Class<ProtocolBehaviour>("ProtocolBehaviour")
      .StaticProperty("Instance", [] { return ProtocolBehaviour::Instance(); })
      .Property("scriptEnv", [](const ProtocolBehaviour& self) { return self.scriptEnv; })
      .Property("luaScript", [](const ProtocolBehaviour& self) { return self.luaScript; })
      .Method("GetModuleID", &ProtocolBehaviour::GetModuleID)
      .Method("GetMsgID", &ProtocolBehaviour::GetMsgID)
      .Method("GetNoticeID", &ProtocolBehaviour::GetNoticeID);
}

}  // namespace net

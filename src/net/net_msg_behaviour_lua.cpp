/*
 * Registers NetMsgBehaviour for scripts, with its script and environment readable only. Through
 * the two methods a script can queue a message or a connection error itself.
 */
#include <algorithm>
#include <span>

#include "engine/text_asset.h"
#include "net/lua_bindings.h"
#include "net/net_msg_behaviour.h"
#include "script/class.h"

namespace net {

void BindNetMsgBehaviour() {
  script::Class<NetMsgBehaviour>("NetMsgBehaviour")
      .StaticProperty("Instance", [] { return NetMsgBehaviour::Instance(); })
      .Property("scriptEnv", [](const NetMsgBehaviour& self) { return self.scriptEnv; })
      .Property("luaScript", [](const NetMsgBehaviour& self) { return self.luaScript; })
      .Method("PushMsg",
              [](NetMsgBehaviour& self, std::int32_t msgType, std::int32_t moduleID, std::int32_t msgID,
                 std::int32_t code, std::span<const std::uint8_t> content, std::int32_t contentLength) {
                // Clamps the script's length to the bytes present: for 10 bytes, 4 gives 4 and 50
                // gives 10. A negative length becomes 0 before the conversion to an unsigned size.
                const std::size_t n = std::min<std::size_t>(content.size(), std::max(contentLength, 0));
                self.PushMsg(msgType, moduleID, msgID, code, content.data(), n);
              })
      .Method("OnNetworkError", &NetMsgBehaviour::OnNetworkError);
}

}  // namespace net

/*
 * Gives scripts the NetManager component: the connection status as a read-write integer, the
 * header size read-only, and the calls that open or reset the connection.
 */
#include "net/lua_bindings.h"
#include "net/net_manager.h"
#include "script/class.h"

namespace net {

void BindNetManager() {
  script::Class<NetManager>("NetManager")
      .StaticProperty("Instance", [] { return NetManager::Instance(); })
      .Property(
          "ServerStatus",
          [](const NetManager& self) { return static_cast<std::int32_t>(self.GetServerStatus()); },
          [](NetManager& self, std::int32_t status) {
            // Scripts use the plain number, so renumbering ServerStatus changes their interface.
            self.SetServerStatus(static_cast<ServerStatus>(status));
          })
      .Property("MsgHeadSize", &NetManager::MsgHeadSize)
      .Method("ConnectLoginServer", &NetManager::ConnectLoginServer)
      .Method("ConnectGameServer", &NetManager::ConnectGameServer)
      .Method("resetTCPClient", &NetManager::resetTCPClient);
}

}  // namespace net

#pragma once
// The manager of the network range (12000 to 14999): the bus side of framework::NetManager plus the TCP
// client of the current connection and its state, which it keeps in a NetContext shared with the socket
// workers. Installed in place of the framework's plain manager by net::RegisterComponents.
//
// Lua events that workers raise (ValidateSuccess, AuthSuccess) travel in the received-message queue
// (MsgQueue) with the frames and connection errors, so the scripts see all of them in the order raised;
// the delivery pass on the main thread sends each on the bus in its place.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/managers.h"
#include "net/net_context.h"
#include "net/server_status.h"

namespace net {

class TcpClient;

class NetManager : public framework::NetManager {
  ENGINE_COMPONENT(NetManager)

 public:
  static NetManager* Instance();

  NetManager();
  ~NetManager() override;

  void Awake() override;
  void OnDestroy() override;

  void resetTCPClient();
  void ConnectLoginServer();
  void ConnectGameServer();
  void DoAuth(std::string_view content);
  void RoleList(std::string_view deviceID);
  // One request frame: the names become IDs through the protocol script (ProtocolBehaviour). Dropped with
  // a log line when the body is too long for the frame's length field or no protocol script is loaded.
  void SendRequest(std::string_view moduleName, std::string_view messageName,
                   const std::vector<std::uint8_t>& data);
  void SendData(std::string_view data);
  void SendBytes(std::vector<std::uint8_t> bytes);

  ServerStatus GetServerStatus() const { return context_->GetServerStatus(); }
  void SetServerStatus(ServerStatus status) { context_->SetServerStatus(status); }
  std::int32_t MsgHeadSize() const { return msgHeadSize_; }

  std::shared_ptr<TcpClient> Client() const;
  const std::shared_ptr<NetContext>& Context() const { return context_; }

 private:
  // On the main thread: sends a Lua event raised by a worker.
  void SendLuaEvent(std::uint16_t id, const std::string& content);

  std::shared_ptr<NetContext> context_;
  std::int32_t msgHeadSize_ = 12;
};

}  // namespace net

#pragma once
// What the network manager shares with the socket workers: the current TCP client, the connection state,
// and the hand-over of worker-raised Lua events to the main thread.
//
// The manager component (main thread) owns one NetContext through a shared_ptr; clients and their
// readers hold it weakly, so a completion that runs after the manager is gone finds nothing and stops.
// The login handshake, on a worker, replaces the current client through ConnectGameServer while the main
// thread may be sending through it: the client slot is a shared_ptr under clientMutex_, every send takes
// its own reference first, and a replaced client refuses sends once it is disconnected.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/server_status.h"

namespace net {

class TcpClient;

// The channel name the authentication and role list lines carry.
inline constexpr std::string_view kChannelName = "TapTap";

class NetContext : public std::enable_shared_from_this<NetContext> {
 public:
  // Receives a Lua event raised on a worker; must hand it to the main thread in order with the frames and
  // connection errors raised around it (the manager queues it in the received-message queue).
  using EventSink = std::function<void(std::uint16_t id, std::string content)>;

  static std::shared_ptr<NetContext> Create();

  void SetEventSink(EventSink sink);
  void RaiseLuaEvent(std::uint16_t id, std::string content);

  std::shared_ptr<TcpClient> Client() const;
  // Disconnects and destroys the current client ("reset tcp client") and makes a fresh one current.
  std::shared_ptr<TcpClient> resetTCPClient();

  ServerStatus GetServerStatus() const { return serverStatus_.load(); }
  void SetServerStatus(ServerStatus status) { serverStatus_.store(status); }

  // New client to the login server of Session.curGameUrl (AccountHost, AccountPort).
  void ConnectLoginServer();
  // New client to Session.gameHost at the GamePort of Session.curGameUrl.
  void ConnectGameServer();

  // Through the current client; false when there is none or it is not connected.
  bool SendData(std::string_view data);
  bool SendBytes(std::vector<std::uint8_t> bytes);

  // "DOAuth" and the authentication line signed with Session.secret; content is user "|" player.
  void DoAuth(std::string_view content);
  // "RoleList" and the device line.
  void RoleList(std::string_view deviceID);

  // Detaches the event sink and disconnects the current client; used when the manager goes away. A
  // handshake still running on a worker then starts no new connection.
  void Shutdown();

  ~NetContext();

 private:
  NetContext() = default;
  // resetTCPClient, the state, then Connect; a failure to start reaches the network script.
  void Reconnect(ServerStatus status, const std::string& host, std::string_view portText);

  std::mutex switchMutex_;          // serialises whole connection switches (main thread and login handshake)
  mutable std::mutex clientMutex_;  // guards client_
  std::shared_ptr<TcpClient> client_;
  bool shutDown_ = false;  // guarded by switchMutex_
  std::atomic<ServerStatus> serverStatus_{ServerStatus::Validate};
  std::mutex sinkMutex_;  // guards sink_; held while a worker hands an event over
  EventSink sink_;
};

}  // namespace net

#pragma once
// A substitute game server: checks the authentication line (channel, subid, index and digest against the
// LoginRegistry), answers with the length-prefixed reply as one chunk of its own, then serves frames:
// every request is echoed back with code 0, or answered with an error code set for its module and
// message; pushes can be sent at any time, and one can be set to follow every accepted authentication
// (the news a real server greets a player with). Before authentication it also answers the role list request,
// in the reply format of the authentication.
//
// Log lines (prefixed "game: "): "connection from <peer>", "auth accepted: user <u> subid <s> index <n>
// player <p>", "auth refused: <reason>", "role list for <device>", "request module <m> message <i>,
// <n> bytes", "bad frame header, total <t>", "unexpected line <line>", "client closed".

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "devserver/listener.h"
#include "devserver/login_registry.h"

namespace devserver {

class GameServer {
 public:
  static constexpr std::uint8_t kReplyType = 2;
  static constexpr std::uint8_t kPushType = 3;
  static constexpr std::size_t kMaxLine = 1024;

  struct Options {
    std::string channel = "TapTap";
    bool logRequests = true;  // off for benchmarks
  };

  GameServer(std::shared_ptr<LoginRegistry> registry, Options options);
  explicit GameServer(std::shared_ptr<LoginRegistry> registry) : GameServer(std::move(registry), Options{}) {}

  bool Start(std::uint16_t port = 0);
  void Stop() { listener_.Stop(); }
  std::uint16_t Port() const { return listener_.Port(); }
  Faults& GetFaults() { return listener_.GetFaults(); }
  ServerLog& Log() { return listener_.Log(); }

  // Requests of this module and message are answered with `code` and an empty body (0: echo again).
  void SetErrorReply(std::uint16_t moduleID, std::uint16_t msgID, std::uint16_t code);
  // The reply text of an accepted authentication; "ok:" followed by the player when unset.
  void SetAuthReply(std::string text);
  // After every later accepted authentication, a frame of type kPushType with this module, message and
  // body follows the reply on that connection (before any answer to a request).
  void SetAuthPush(std::uint16_t moduleID, std::uint16_t msgID, std::string body);
  // Sends a frame of type kPushType to every authenticated connection.
  void Push(std::uint16_t moduleID, std::uint16_t msgID, std::vector<std::uint8_t> body);
  // Sends raw bytes to every authenticated connection (to test how the client takes broken frames).
  void PushRaw(std::vector<std::uint8_t> bytes);

 private:
  asio::awaitable<void> Serve(std::shared_ptr<Connection> connection);
  // False when the line was refused (the connection is then closed).
  bool Authenticate(Connection& connection, const std::string& line);
  asio::awaitable<void> ServeFrames(std::shared_ptr<Connection> connection);
  std::uint16_t ErrorCodeFor(std::uint16_t moduleID, std::uint16_t msgID);
  static std::vector<std::uint8_t> LengthPrefixed(const std::string& text);

  std::shared_ptr<LoginRegistry> registry_;
  const Options options_;
  std::mutex settingsMutex_;  // guards errorReplies_, authReply_, authPush_: tests set them from their thread
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint16_t> errorReplies_;
  std::string authReply_;
  std::vector<std::uint8_t> authPush_;                    // an encoded frame; empty: none
  std::vector<std::weak_ptr<Connection>> authenticated_;  // io thread only
  Listener listener_{"game"};
};

}  // namespace devserver

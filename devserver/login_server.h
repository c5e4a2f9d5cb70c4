#pragma once
// A substitute login server: the challenge, the Diffie-Hellman exchange and the digest check of the
// client's login handshake, from the server's side. It speaks first, sends one line per step and waits
// for the client's line before the next; a wrong digest is refused by closing the connection. Granted
// logins go to the shared LoginRegistry, where the game server finds their secrets.
//
// Log lines (prefixed "login: "): "connection from <peer>", "challenge sent", "digest accepted, subid
// <subid>", "digest refused", "refused with code <code>", "client closed".

#include <cstdint>
#include <memory>
#include <string>

#include "devserver/listener.h"
#include "devserver/login_registry.h"

namespace devserver {

class LoginServer {
 public:
  struct Options {
    std::string lineEnd = "\n";      // "\r\n" makes a server whose lines the client cannot decode
    std::string resultCode = "200";  // any other code refuses every login after the digest
  };

  LoginServer(std::shared_ptr<LoginRegistry> registry, Options options);
  explicit LoginServer(std::shared_ptr<LoginRegistry> registry)
      : LoginServer(std::move(registry), Options{}) {}

  bool Start(std::uint16_t port = 0);
  void Stop() { listener_.Stop(); }
  std::uint16_t Port() const { return listener_.Port(); }
  Faults& GetFaults() { return listener_.GetFaults(); }
  ServerLog& Log() { return listener_.Log(); }
  LoginRegistry& Registry() { return *registry_; }

  static constexpr std::size_t kMaxLine = 256;

 private:
  asio::awaitable<void> Serve(std::shared_ptr<Connection> connection);

  std::shared_ptr<LoginRegistry> registry_;
  const Options options_;
  Listener listener_{"login"};
};

}  // namespace devserver

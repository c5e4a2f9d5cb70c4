#pragma once
// The part every substitute server shares: a loopback acceptor on its own io thread, the connections it
// accepted, its fault modes and its log.

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devserver/connection.h"
#include "devserver/faults.h"
#include "devserver/server_log.h"

namespace devserver {

class Listener {
 public:
  using Session = std::function<asio::awaitable<void>(std::shared_ptr<Connection>)>;

  // `name` prefixes the log lines ("login", "game").
  explicit Listener(std::string name);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Listens on 127.0.0.1:port (0: an ephemeral port) and runs `session` for every accepted connection.
  // False (with a log line) when the port cannot be bound.
  bool Start(std::uint16_t port, Session session);
  // Closes the acceptor and every connection and joins the io thread.
  void Stop();
  std::uint16_t Port() const { return port_; }

  Faults& GetFaults() { return faults_; }
  ServerLog& Log() { return log_; }
  // Runs `action` on the server's io thread.
  void Post(std::function<void()> action);
  // Every connection still open; io thread only.
  std::vector<std::shared_ptr<Connection>> OpenConnections();
  void Note(const std::string& text) { log_.Add(name_ + ": " + text); }

 private:
  asio::awaitable<void> Accept(Session session);

  const std::string name_;
  Faults faults_;
  ServerLog log_;
  std::vector<std::weak_ptr<Connection>> connections_;  // io thread only
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace devserver

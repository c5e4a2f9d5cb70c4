/*
 * Accepts loopback connections and runs a session routine for each, all on one thread of its own.
 * Start opens the port, queues the accept loop and then starts the thread; Accept wraps each
 * socket in a Connection, starts its writer and spawns the session. Other threads hand work over
 * through Post. Stop closes everything from within the io thread and then joins it, so it must be
 * called from another thread.
 */
#include "devserver/listener.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>
#include <future>

namespace devserver {

Listener::Listener(std::string name) : name_(std::move(name)), acceptor_(io_) {}

Listener::~Listener() {
  Stop();
}

// Each step runs only if those before it succeeded, so ec holds the first error. Port 0 lets the
// system choose, and port_ is then read back from the socket.
bool Listener::Start(std::uint16_t port, Session session) {
  std::error_code ec;
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    Note("cannot listen on port " + std::to_string(port) + ": " + ec.message());
    return false;
  }
  port_ = acceptor_.local_endpoint().port();
  Note("listening on 127.0.0.1:" + std::to_string(port_));
  // Queued before the thread starts, because run() returns at once when it has no work.
  asio::co_spawn(io_, Accept(std::move(session)), asio::detached);
  thread_ = std::thread([this] {
    // An exception from a handler leaves run() but not the remaining work, so run() is entered
    // again; a normal return ends the thread.
    for (;;) {
      try {
        io_.run();
        return;
      } catch (const std::exception& e) {
        Note(std::string("handler failed: ") + e.what());
      }
    }
  });
  return true;
}

void Listener::Stop() {
  // True when Start never succeeded or Stop has already run, so the destructor can call it again.
  if (!thread_.joinable()) return;
  // One action closes everything and reports back: once it has run, the io thread may find no work left
  // and return at any moment, so nothing may be posted after it.
  auto closed = std::make_shared<std::promise<void>>();
  asio::post(io_, [this, closed] {
    std::error_code ec;
    acceptor_.close(ec);
    for (auto& c : OpenConnections())
      c->Close();
    closed->set_value();
  });
  // The wait is bounded in case a handler is holding up the io thread. The action shares ownership
  // of the promise, so it may still run after the wait has given up.
  closed->get_future().wait_for(std::chrono::seconds(5));
  // Whatever still waits (a delay fault's timer) is ended here.
  io_.stop();
  thread_.join();
}

void Listener::Post(std::function<void()> action) {
  asio::post(io_, std::move(action));
}

// Drops dead entries while collecting the live ones. The returned pointers keep their connections
// alive while the caller works through them.
std::vector<std::shared_ptr<Connection>> Listener::OpenConnections() {
  std::vector<std::shared_ptr<Connection>> open;
  std::erase_if(connections_, [&](const std::weak_ptr<Connection>& weak) {
    auto c = weak.lock();
    if (c && c->IsOpen()) {
      open.push_back(std::move(c));
      return false;
    }
    return true;
  });
  return open;
}

asio::awaitable<void> Listener::Accept(Session session) {
  for (;;) {
    std::error_code ec;
    asio::ip::tcp::socket socket =
        co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) co_return;  // closed by Stop
    if (ec) {
      Note("accept failed: " + ec.message());
      continue;
    }
    auto connection = std::make_shared<Connection>(std::move(socket), faults_);
    connections_.push_back(connection);
    connection->Start();
    Note("connection from " + connection->Peer());
    asio::co_spawn(
        io_,
        [session, connection]() -> asio::awaitable<void> {
          co_await session(connection);
          // Reached when the session returns by itself; replies still in the outbox are written
          // before the socket closes.
          connection->CloseAfterSending();
        },
        asio::detached);
  }
}

}  // namespace devserver

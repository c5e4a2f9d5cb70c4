#pragma once
// A scripted server on loopback for tests that need exact bytes on the wire or a server that misbehaves
// in ways the substitute servers do not: it listens on 127.0.0.1 at an ephemeral port and runs the
// test's script for every accepted connection on a thread of its own. Everything is bounded: each read
// waits at most its time limit, writes give up on a peer that stopped reading, and the destructor stops
// accepting, closes what is open and joins every thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace nettest {

using namespace std::chrono_literals;

// One accepted connection, seen from the server's side.
class RawPeer {
 public:
  explicit RawPeer(int fd) : fd_(fd) {}
  ~RawPeer() { Close(); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  // Writes all of `bytes`; false once the client is gone or has not read for `limit`.
  bool Send(std::string_view bytes, std::chrono::milliseconds limit = 2s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!bytes.empty() && fd_ >= 0) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
      if (!WaitFor(POLLOUT, deadline)) return false;
    }
    return bytes.empty();
  }
  // Writes every byte on its own, so that the client receives them as separate chunks.
  bool Drip(std::string_view bytes, std::chrono::milliseconds gap = 2ms) {
    for (char c : bytes) {
      if (!Send(std::string_view(&c, 1))) return false;
      std::this_thread::sleep_for(gap);
    }
    return true;
  }

  // The next line without its line feed; nothing when the client closed or `limit` passed first.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit = 2s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const std::size_t end = input_.find('\n');
      if (end != std::string::npos) {
        std::string line = input_.substr(0, end);
        input_.erase(0, end + 1);
        return line;
      }
      if (!ReadSome(deadline)) return std::nullopt;
    }
  }
  // Exactly n bytes; nothing when the client closed or `limit` passed first.
  std::optional<std::string> ReadExactly(std::size_t n, std::chrono::milliseconds limit = 2s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (input_.size() < n)
      if (!ReadSome(deadline)) return std::nullopt;
    std::string out = input_.substr(0, n);
    input_.erase(0, n);
    return out;
  }
  // True when the client closed its side within `limit`; what it sent meanwhile is kept.
  bool WaitClosed(std::chrono::milliseconds limit = 2s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!closedByPeer_)
      if (!ReadSome(deadline) && !closedByPeer_) return false;
    return true;
  }

  // An orderly close (FIN).
  void Close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }
  // An abortive close (RST): the client's next write fails.
  void Reset() {
    if (fd_ < 0) return;
    linger off{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    Close();
  }

 private:
  bool WaitFor(short events, std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || fd_ < 0) return false;
    pollfd p{fd_, events, 0};
    return ::poll(&p, 1, static_cast<int>(left.count())) > 0;
  }
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    if (closedByPeer_ || !WaitFor(POLLIN, deadline)) return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
      closedByPeer_ = true;
      return false;
    }
    input_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  std::string input_;
  bool closedByPeer_ = false;
};

class RawServer {
 public:
  using Script = std::function<void(RawPeer&)>;

  explicit RawServer(Script script) : script_(std::move(script)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listen_, 8) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~RawServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> peers;
    {
      std::lock_guard lock(mutex_);
      peers.swap(peers_);
    }
    for (auto& t : peers)
      t.join();
    if (listen_ >= 0) ::close(listen_);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::uint16_t Port() const { return port_; }
  int Accepted() const { return accepted_.load(); }
  // True when every accepted connection's script has ended within `limit`.
  bool WaitScriptsDone(std::chrono::milliseconds limit = 5s) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (finished_.load() < accepted_.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    return finished_.load() == accepted_.load();
  }

 private:
  void Accept() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      ++accepted_;
      std::lock_guard lock(mutex_);
      peers_.emplace_back([this, fd] {
        RawPeer peer(fd);
        script_(peer);
        ++finished_;
      });
    }
  }

  Script script_;
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> finished_{0};
  std::thread acceptor_;
  std::mutex mutex_;  // guards peers_
  std::vector<std::thread> peers_;
};

}  // namespace nettest

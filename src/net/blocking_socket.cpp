#include "net/blocking_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace net {
namespace {

// A signal may interrupt a call; it is retried this many times, then counts as a failure.
constexpr int kMaxInterruptions = 100;

std::string ErrnoText(int code) {
  return std::strerror(code);
}

bool SetTimeOut(int fd, int option, std::chrono::microseconds limit) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(limit.count() / 1000000);
  value.tv_usec = static_cast<suseconds_t>(limit.count() % 1000000);
  return ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) == 0;
}

}  // namespace

BlockingSocket::BlockingSocket(BlockingSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      deadline_(other.deadline_),
      received_(other.received_),
      address_(other.address_),
      port_(other.port_) {}

BlockingSocket& BlockingSocket::operator=(BlockingSocket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    deadline_ = other.deadline_;
    received_ = other.received_;
    address_ = other.address_;
    port_ = other.port_;
  }
  return *this;
}

void BlockingSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting to -1 keeps a repeated Close from hitting a descriptor number the system has since
  // reused.
  fd_ = -1;
}

bool BlockingSocket::Prepare(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeOut,
                             std::string& error) {
  Close();
  deadline_ = std::chrono::steady_clock::now() + timeOut;
  received_ = false;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd_ < 0) {
    error = "socket: " + ErrnoText(errno);
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int resolved = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (resolved != 0 || !found) {
    error = "cannot resolve " + host + ": " + ::gai_strerror(resolved);
    if (found) ::freeaddrinfo(found);
    return false;
  }
  address_ = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  port_ = port;

  const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(timeOut);
  if (!SetTimeOut(fd_, SO_RCVTIMEO, limit) || !SetTimeOut(fd_, SO_SNDTIMEO, limit)) {
    error = "setsockopt: " + ErrnoText(errno);
    return false;
  }
  return true;
}

bool BlockingSocket::Finish(std::string& error) {
  sockaddr_in endpoint{};
  endpoint.sin_family = AF_INET;
  endpoint.sin_port = htons(port_);
  // The optional is read unchecked, so Finish may run only after Prepare has succeeded.
  endpoint.sin_addr.s_addr = *address_;
  // On Linux the send time-out bounds a blocking connect as well (it then fails with EINPROGRESS).
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) != 0) {
    const int code = errno;
    error = code == EINPROGRESS || code == EAGAIN ? std::string("connect timed out")
                                                  : "connect: " + ErrnoText(code);
    return false;
  }
  return true;
}

bool BlockingSocket::LimitToDeadline(int option, std::string& error) {
  const auto left =
      std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - std::chrono::steady_clock::now());
  // A time-out of zero would mean none at all.
  if (left.count() <= 0) {
    error = option == SO_SNDTIMEO ? "send timed out"
            : received_           ? "no complete reply within the time-out"
                                  : "no reply within the time-out";
    return false;
  }
  if (!SetTimeOut(fd_, option, left)) {
    error = "setsockopt: " + ErrnoText(errno);
    return false;
  }
  return true;
}

bool BlockingSocket::SendAll(std::string_view bytes, std::string& error) {
  if (fd_ < 0) {
    error = "not connected";
    return false;
  }
  int interruptions = 0;
  while (!bytes.empty()) {
    if (!LimitToDeadline(SO_SNDTIMEO, error)) return false;
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR && ++interruptions <= kMaxInterruptions) continue;
      error = errno == EAGAIN || errno == EWOULDBLOCK ? std::string("send timed out")
                                                      : "send: " + ErrnoText(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

BlockingSocket::ReadResult BlockingSocket::ReadSome(std::span<std::uint8_t> buffer, std::size_t& count,
                                                    std::string& error) {
  if (fd_ < 0) {
    error = "not connected";
    return ReadResult::Failed;
  }
  for (int interruptions = 0;; ++interruptions) {
    if (!LimitToDeadline(SO_RCVTIMEO, error)) return ReadResult::Failed;
    const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (got > 0) {
      count = static_cast<std::size_t>(got);
      received_ = true;
      return ReadResult::Data;
    }
    if (got == 0) return ReadResult::Closed;
    if (errno == EINTR && interruptions < kMaxInterruptions) continue;
    const bool timedOut = errno == EAGAIN || errno == EWOULDBLOCK;
    error = !timedOut   ? "receive: " + ErrnoText(errno)
            : received_ ? std::string("no complete reply within the time-out")
                        : std::string("no reply within the time-out");
    return ReadResult::Failed;
  }
}

}  // namespace net

#pragma once
// One blocking IPv4 TCP connection with one deadline for its whole exchange, for the account service's
// short exchanges on the calling (main) thread. Asio's synchronous calls are not used: they wait out a
// socket time-out by polling without limit, and the deadline here is what bounds the main thread's wait.
//
// The time-out given to Connect bounds the connect, every single read and send, and all of them
// together: before each call the socket's time-outs are set to what is left, so a peer that drips a
// byte at a time, each within the time-out, still cannot hold the exchange past it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace net {

class BlockingSocket {
 public:
  BlockingSocket() = default;
  BlockingSocket(BlockingSocket&& other) noexcept;
  BlockingSocket& operator=(BlockingSocket&& other) noexcept;
  BlockingSocket(const BlockingSocket&) = delete;
  BlockingSocket& operator=(const BlockingSocket&) = delete;
  ~BlockingSocket() { Close(); }

  // Makes the socket, resolves `host` (first IPv4 address), starts the exchange's deadline (`timeOut`
  // from now) and sets both time-outs (which bound the connect too). False with `error` at the first
  // step that fails; `beforeConnect` runs once an address is known and the time-outs are set, just
  // before the connect.
  template <class F>
  bool Connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeOut,
               F&& beforeConnect, std::string& error) {
    if (!Prepare(host, port, timeOut, error)) return false;
    beforeConnect();
    return Finish(error);
  }

  // Writes every byte; false with `error` on a failure or when the deadline passes first.
  bool SendAll(std::string_view bytes, std::string& error);

  enum class ReadResult { Data, Closed, Failed };
  // One read of at most buffer.size() bytes; `count` is set for Data. Failed (with `error`) on an error
  // or when nothing arrived before the deadline: "no reply within the time-out" while nothing came yet,
  // "no complete reply within the time-out" once something did.
  ReadResult ReadSome(std::span<std::uint8_t> buffer, std::size_t& count, std::string& error);

  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  bool Prepare(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeOut,
               std::string& error);
  bool Finish(std::string& error);
  // Sets the socket's time-out `option` to what is left of the exchange; false once nothing is left.
  bool LimitToDeadline(int option, std::string& error);

  int fd_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  bool received_ = false;                 // some bytes came in this exchange
  std::optional<std::uint32_t> address_;  // network byte order
  std::uint16_t port_ = 0;
};

}  // namespace net

#pragma once
// One accepted connection of a substitute server: buffered reads of lines and exact byte counts, and an
// outbox written in order by one writer routine that applies the server's fault modes.
//
// Everything here runs on the owning server's single io thread; other threads reach a connection only
// by posting to that thread (see Listener::Post).

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/faults.h"

namespace devserver {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::ip::tcp::socket socket, const Faults& faults);

  // Starts the writer routine.
  void Start();
  // Queues bytes. A send marked `alone` ignores the chunking and delay faults and is followed by a
  // pause, so the peer receives it as one chunk of its own.
  void Send(std::vector<std::uint8_t> bytes, bool alone = false);
  void Send(std::string_view text);

  // The next line without its line feed; nothing when the connection ended or the line grew past
  // maxLength.
  asio::awaitable<std::optional<std::string>> ReadLine(std::size_t maxLength);
  // Exactly n bytes; false when the connection ended first.
  asio::awaitable<bool> ReadExactly(std::uint8_t* out, std::size_t n);
  // Waits until the peer closes (or the connection is closed here).
  asio::awaitable<void> WaitClosed();

  // Closes once everything queued has been written.
  void CloseAfterSending();
  void Close();
  bool IsOpen() const { return open_; }
  const std::string& Peer() const { return peer_; }

  static constexpr std::chrono::milliseconds kAlonePause{30};

 private:
  struct Item {
    std::vector<std::uint8_t> bytes;
    bool alone = false;
  };
  asio::awaitable<void> Writer();
  asio::awaitable<bool> Write(const std::uint8_t* data, std::size_t n);

  asio::ip::tcp::socket socket_;
  const Faults& faults_;
  asio::steady_timer wake_;  // the writer sleeps on it while the outbox is empty
  std::deque<Item> outbox_;
  std::string input_;  // bytes read but not yet consumed
  std::size_t sent_ = 0;
  bool open_ = true;
  bool closeWhenDrained_ = false;
  std::string peer_;
};

}  // namespace devserver

/*
 * Carries the bytes of one accepted socket in both directions. Outgoing data passes through a
 * queue: Send appends an item and wakes Writer, which takes items off in order and hands them to
 * Write, where the byte limit is applied and the sent bytes are counted. Incoming data passes
 * through input_, shared by ReadLine and ReadExactly, so a session can switch from text lines to
 * binary data without losing bytes. Start must be called for anything to be written, and a closed
 * connection stays closed.
 */
#include "devserver/connection.h"

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <chrono>

namespace devserver {

using asio::use_awaitable;

Connection::Connection(asio::ip::tcp::socket socket, const Faults& faults)
    : socket_(std::move(socket)), faults_(faults), wake_(socket_.get_executor()) {
  std::error_code ec;
  auto remote = socket_.remote_endpoint(ec);
  peer_ = ec ? std::string("?") : remote.address().to_string() + ":" + std::to_string(remote.port());
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
  wake_.expires_at(asio::steady_timer::time_point::max());
}

// The constructor cannot do this, because shared_from_this needs a shared_ptr that already owns
// the object.
void Connection::Start() {
  asio::co_spawn(
      socket_.get_executor(), [self = shared_from_this()] { return self->Writer(); }, asio::detached);
}

void Connection::Send(std::vector<std::uint8_t> bytes, bool alone) {
  if (!open_) return;
  outbox_.push_back(Item{std::move(bytes), alone});
  wake_.cancel();
}

void Connection::Send(std::string_view text) {
  Send(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// An idle writer sleeps without a deadline, so the flag alone would go unseen; the cancel wakes it
// to find the outbox empty and close.
void Connection::CloseAfterSending() {
  closeWhenDrained_ = true;
  wake_.cancel();
}

void Connection::Close() {
  if (!open_) return;
  open_ = false;
  std::error_code ec;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  socket_.close(ec);
  outbox_.clear();
  wake_.cancel();
}

asio::awaitable<void> Connection::Writer() {
  // Keeps the connection alive across the waits below, even when the session has dropped its own
  // pointer; it is let go when the loop ends.
  auto self = shared_from_this();
  while (open_) {
    if (outbox_.empty()) {
      if (closeWhenDrained_) {
        Close();
        break;
      }
      std::error_code ec;
      // No other handler runs between the empty check and this wait, so a wake-up cannot be lost
      // in between.
      wake_.expires_at(asio::steady_timer::time_point::max());
      co_await wake_.async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    Item item = std::move(outbox_.front());
    outbox_.pop_front();
    const int delay = item.alone ? 0 : faults_.delayMs.load();
    if (delay > 0) {
      asio::steady_timer timer(socket_.get_executor(), std::chrono::milliseconds(delay));
      std::error_code ec;
      co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
    }
    bool ok = true;
    if (!item.alone && faults_.oneByteChunks.load()) {
      for (std::size_t i = 0; ok && i < item.bytes.size(); ++i) {
        ok = co_await Write(&item.bytes[i], 1);
        if (ok && delay > 0 && i + 1 < item.bytes.size()) {
          asio::steady_timer timer(socket_.get_executor(), std::chrono::milliseconds(delay));
          std::error_code ec;
          co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
        }
      }
    } else {
      ok = co_await Write(item.bytes.data(), item.bytes.size());
    }
    if (!ok) break;
    if (item.alone) {
      asio::steady_timer timer(socket_.get_executor(), kAlonePause);
      std::error_code ec;
      co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
    }
  }
}

asio::awaitable<bool> Connection::Write(const std::uint8_t* data, std::size_t n) {
  if (!open_) co_return false;
  const std::size_t limit = faults_.closeAfterBytes.load();
  std::size_t allowed = n;
  bool cut = false;
  if (limit > 0) {
    // With a limit of 10 and 8 bytes sent, a write of 5 lets 2 out and closes. A write of 2 goes
    // out whole but closes too, since the limit is then reached.
    allowed = sent_ >= limit ? 0 : std::min(n, limit - sent_);
    cut = allowed < n || sent_ + allowed >= limit;
  }
  if (allowed > 0) {
    std::error_code ec;
    co_await asio::async_write(socket_, asio::buffer(data, allowed), asio::redirect_error(use_awaitable, ec));
    if (ec) {
      Close();
      co_return false;
    }
    sent_ += allowed;
  }
  if (cut) {
    Close();
    co_return false;
  }
  co_return true;
}

asio::awaitable<std::optional<std::string>> Connection::ReadLine(std::size_t maxLength) {
  std::error_code ec;
  // The extra byte is for the line feed: with maxLength 1024, a line of 1024 characters still
  // fits.
  const std::size_t n = co_await asio::async_read_until(socket_, asio::dynamic_buffer(input_, maxLength + 1),
                                                        '\n', asio::redirect_error(use_awaitable, ec));
  if (ec) co_return std::nullopt;
  std::string line = input_.substr(0, n - 1);
  input_.erase(0, n);
  co_return line;
}

asio::awaitable<bool> Connection::ReadExactly(std::uint8_t* out, std::size_t n) {
  // ReadLine may have read past its line, so those bytes come first: for n = 12 with 5 buffered, 5
  // are copied and 7 come from the socket.
  const std::size_t buffered = std::min(n, input_.size());
  std::copy_n(input_.begin(), buffered, out);
  input_.erase(0, buffered);
  if (buffered == n) co_return true;
  std::error_code ec;
  co_await asio::async_read(socket_, asio::buffer(out + buffered, n - buffered),
                            asio::redirect_error(use_awaitable, ec));
  co_return !ec;
}

asio::awaitable<void> Connection::WaitClosed() {
  std::uint8_t sink[256];
  for (;;) {
    std::error_code ec;
    co_await socket_.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
    if (ec) co_return;
  }
}

}  // namespace devserver

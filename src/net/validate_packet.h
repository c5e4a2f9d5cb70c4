#pragma once
// The login handshake reader: the line protocol with the login server, from the challenge to the subid.
//
//   server: Base64(challenge)             client: Base64(DhExchange(clientkey))
//   server: Base64(server public value)   client: Base64(Hmac64(challenge, secret))
//   server: "200" + one character + Base64(subid)
//
// On success the shared secret and the subid are in Session and the game connection is started. Runs on
// the login connection's receive worker, holding the reader's own lock for each chunk.
//
// Every complete line of a chunk is handled at once, so what the reader keeps is only the unfinished
// line, bounded by kMaxPendingText; a server cannot make it hold more by sending many lines (or nothing
// but line feeds). A result other than "200", or a subid that is not Base64, fails the handshake: the
// reader then drops everything and Failure() holds the text the network script is to receive; the
// caller ends the connection. A failed or finished handshake never takes a later line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace net {

class NetContext;

class ValidatePacket {
 public:
  // The longest text kept while waiting for a line feed; the handshake's lines are a few dozen bytes.
  static constexpr std::size_t kMaxPendingText = 8192;

  explicit ValidatePacket(std::weak_ptr<NetContext> context);

  // Consumes one received chunk and handles every complete line in it. False when the handshake has
  // failed (now or before); Failure() then says why.
  bool WriteData(const std::uint8_t* buffer, std::size_t count);

  // 0 awaiting the challenge, 1 the server's public value, 2 the result, 3 done. A failed handshake keeps
  // the step it failed at.
  std::int32_t Process() const;
  // The network script's text for a failed handshake; "" while it has not failed.
  std::string Failure() const;

 private:
  // Handles one line; false when it fails the handshake.
  bool HandleLine(NetContext& context, std::string_view line);

  const std::weak_ptr<NetContext> context_;
  mutable std::mutex mutex_;  // guards the fields below: one chunk at a time
  std::string msg_;           // the unfinished line received so far
  std::int32_t process_ = 0;
  std::string challenge_;  // byte text
  std::string clientkey_;  // byte text; never logged
  std::string failure_;
};

}  // namespace net

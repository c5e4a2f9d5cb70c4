#pragma once
// The login handshake reader: the line protocol with the login server, from the challenge to the subid.
//
//   server: Base64(challenge)             client: Base64(DhExchange(clientkey))
//   server: Base64(server public value)   client: Base64(Hmac64(challenge, secret))
//   server: "200" + one character + Base64(subid)
//
// On success the shared secret and the subid are in Session and the game connection is started. Runs on
// the login connection's receive worker, holding the reader's own lock for each chunk.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace net {

class NetContext;

class ValidatePacket {
 public:
  // The longest text kept while waiting for a line feed; the handshake's lines are a few dozen bytes.
  static constexpr std::size_t kMaxPendingText = 8192;

  explicit ValidatePacket(std::weak_ptr<NetContext> context);

  // Consumes one received chunk and handles at most one line of it (the server sends one line per step).
  // False only when a result line does not begin with "200".
  bool WriteData(const std::uint8_t* buffer, std::size_t count);

  // 0 awaiting the challenge, 1 the server's public value, 2 the result, 3 done.
  std::int32_t Process() const;

 private:
  const std::weak_ptr<NetContext> context_;
  mutable std::mutex mutex_;  // guards the fields below: one chunk at a time
  std::string msg_;           // received text not yet consumed
  std::int32_t process_ = 0;
  std::string challenge_;  // byte text
  std::string clientkey_;  // byte text; never logged
};

}  // namespace net

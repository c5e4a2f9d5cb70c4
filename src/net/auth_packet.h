#pragma once
// The game server's authentication reply: the first chunk of a game connection holds a 16-bit big-endian
// length and that many bytes of UTF-8 text, which the scripts receive as the AuthSuccess event. Bytes of
// that chunk after the reply are not used.
//
// A chunk shorter than the reply it announces fails the authentication: "size error:" goes to the log,
// Failure() holds the network script's text, and the caller ends the connection, so no frame of an
// unauthenticated connection ever reaches the scripts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace net {

class NetContext;

class AuthPacket {
 public:
  explicit AuthPacket(std::weak_ptr<NetContext> context);

  // True when the reply was complete and AuthSuccess was raised; false when it was short.
  bool WriteData(const std::uint8_t* buffer, std::size_t count);
  // The network script's text for a short reply; "" otherwise.
  std::string Failure() const;

 private:
  const std::weak_ptr<NetContext> context_;
  mutable std::mutex mutex_;  // held for the whole reply, as the handshake reader does
  std::string failure_;
};

}  // namespace net

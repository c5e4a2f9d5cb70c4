#pragma once
// The game server's authentication reply: the first chunk of a game connection holds a 16-bit big-endian
// length and that many bytes of UTF-8 text, which the scripts receive as the AuthSuccess event. Bytes of
// that chunk after the reply are not used.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace net {

class NetContext;

class AuthPacket {
 public:
  explicit AuthPacket(std::weak_ptr<NetContext> context);

  // True when the reply was complete and AuthSuccess was raised.
  bool WriteData(const std::uint8_t* buffer, std::size_t count);

 private:
  const std::weak_ptr<NetContext> context_;
  std::mutex mutex_;  // held for the whole reply, as the handshake reader does
};

}  // namespace net

#pragma once
// Connection states of the network manager and the size limits of the receive path.

#include <cstddef>
#include <cstdint>

namespace net {

// Which reader the bytes of the current connection go to.
enum class ServerStatus : std::int32_t {
  Validate = 1,  // login server: the handshake reader
  Auth = 2,      // game server, authentication reply not yet received
  Normal = 3,    // game frames
};

enum class TCPCmdPacketSize : std::int32_t {
  MaxSize = 102400,  // the receive buffer and the largest game frame
  RecvMaxSize = 8192,
};

inline constexpr std::size_t kMaxPacketSize = static_cast<std::size_t>(TCPCmdPacketSize::MaxSize);

}  // namespace net

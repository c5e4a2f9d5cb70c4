#pragma once
// One entry of the received-message queue: a game frame, or a connection error (code -1).

#include <cstdint>
#include <vector>

namespace net {

struct MsgInfo {
  static constexpr std::int32_t kNetworkErrorCode = -1;

  std::int32_t code = 0;
  std::int32_t msgType = 0;
  std::int32_t moduleID = 0;
  std::int32_t msgID = 0;
  std::vector<std::uint8_t> content;  // owned copy of the body, or the UTF-8 bytes of an error text
};

}  // namespace net

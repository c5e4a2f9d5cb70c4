#pragma once
// The game frame, the same in both directions: a 12-byte header (all integers big-endian) and an opaque
// body that only the scripts understand.
//
//   0  2  length     bytes after this field: 10 + body length
//   2  1  type       requests carry 1
//   3  2  module ID
//   5  2  message ID
//   7  2  code       0 for an ordinary message, otherwise an error code
//   9  3  reserved   zero when sent, not read on receipt
//
// Shared by the client and the substitute game server so that both read one definition.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net/server_status.h"

namespace net {

struct FrameHeader {
  std::uint16_t length = 0;
  std::uint8_t type = 0;
  std::uint16_t moduleID = 0;
  std::uint16_t msgID = 0;
  std::uint16_t code = 0;

  // Total size on the wire: the length field itself plus what it counts.
  std::size_t Total() const { return std::size_t{length} + 2; }
  std::size_t BodySize() const { return Total() - kHeaderSize; }

  static constexpr std::size_t kHeaderSize = 12;
  // The largest body the 16-bit length field can announce.
  static constexpr std::size_t kMaxBody = 0xFFFF - 10;
  static constexpr std::uint8_t kRequestType = 1;
};

// Reads the header fields from 12 bytes.
FrameHeader DecodeFrameHeader(std::span<const std::uint8_t, FrameHeader::kHeaderSize> bytes);
// A total size the receiver accepts: at least a header, at most the receive buffer.
bool AcceptableFrameTotal(std::size_t total);
// Header and body as one byte array; nothing when the body is longer than kMaxBody.
std::optional<std::vector<std::uint8_t>> EncodeFrame(std::uint8_t type, std::uint16_t moduleID,
                                                     std::uint16_t msgID, std::uint16_t code,
                                                     std::span<const std::uint8_t> body);

}  // namespace net

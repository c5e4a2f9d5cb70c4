/*
 * Translates between header fields and their big-endian bytes, one byte at a time, so the result
 * does not depend on the host's byte order.
 */
#include "net/frame.h"

#include <cstring>

namespace net {
namespace {

std::uint16_t Read16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

void Write16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v & 0xFF);
}

}  // namespace

FrameHeader DecodeFrameHeader(std::span<const std::uint8_t, FrameHeader::kHeaderSize> bytes) {
  FrameHeader h;
  h.length = Read16(&bytes[0]);
  h.type = bytes[2];
  h.moduleID = Read16(&bytes[3]);
  h.msgID = Read16(&bytes[5]);
  h.code = Read16(&bytes[7]);
  return h;
}

bool AcceptableFrameTotal(std::size_t total) {
  // The lower bound also protects BodySize, whose unsigned subtraction would wrap for a total
  // below 12.
  return total >= FrameHeader::kHeaderSize && total <= kMaxPacketSize;
}

std::optional<std::vector<std::uint8_t>> EncodeFrame(std::uint8_t type, std::uint16_t moduleID,
                                                     std::uint16_t msgID, std::uint16_t code,
                                                     std::span<const std::uint8_t> body) {
  if (body.size() > FrameHeader::kMaxBody) return std::nullopt;
  std::vector<std::uint8_t> out(FrameHeader::kHeaderSize + body.size());
  // The length field leaves out its own two bytes, hence 10 rather than 12: a 5-byte body gives
  // 15. The check above caps the sum at 65535, so the cast loses nothing.
  Write16(&out[0], static_cast<std::uint16_t>(body.size() + 10));
  out[2] = type;
  Write16(&out[3], moduleID);
  Write16(&out[5], msgID);
  Write16(&out[7], code);
  // Bytes 9 to 11 stay zero: reserved.
  if (!body.empty()) std::memcpy(out.data() + FrameHeader::kHeaderSize, body.data(), body.size());
  return out;
}

}  // namespace net

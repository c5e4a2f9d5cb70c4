// Character access, word packing and the hexadecimal frame.
#include "net/crypt/crypt.h"

#include <algorithm>

namespace net {

std::uint8_t Crypt::GetByte(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
}

std::uint32_t Crypt::GetUint32(std::string_view b, std::size_t i) {
  return static_cast<std::uint32_t>(GetByte(b, i)) << 24 |
         static_cast<std::uint32_t>(GetByte(b, i + 1)) << 16 |
         static_cast<std::uint32_t>(GetByte(b, i + 2)) << 8 | GetByte(b, i + 3);
}

std::uint32_t Crypt::GetUint32Ex(std::string_view b, std::size_t i) {
  return GetUint32(b, i);
}

void Crypt::PutUint32(std::uint32_t n, std::span<std::uint8_t> b, std::size_t i) {
  for (std::size_t j = 0; j < 4 && i < b.size() && j < b.size() - i; ++j) {
    b[i + j] = static_cast<std::uint8_t>(n >> (24 - 8 * j));
  }
}

void Crypt::PutUint32Ex(std::uint32_t n, std::span<std::uint8_t> b, std::size_t i) {
  PutUint32(n, b, i);
}

std::string Crypt::ToHex(std::string_view text) {
  // The frame holds SMALL_CHUNK / 2 characters. A longer text grows the frame instead of being cut
  // or written past its end: losing digits silently would be worse than a longer result.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(std::max<std::size_t>(SMALL_CHUNK, 2 * text.size()), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    out[2 * i] = kDigits[(c >> 4) & 15];
    out[2 * i + 1] = kDigits[c & 15];
  }
  return out;
}

}  // namespace net

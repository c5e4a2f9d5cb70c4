// The 64-bit Diffie-Hellman exchange over P and the packing of its values.
#include <random>

#include "net/crypt/crypt.h"

namespace net {

namespace {

std::uint64_t LittleEndian64(const std::array<std::uint64_t, 2>& words) {
  return (words[0] & 0xFFFFFFFFu) | (words[1] << 32);
}

std::uint64_t Word32LittleEndian(std::string_view s, std::size_t at) {
  return static_cast<std::uint64_t>(Crypt::GetByte(s, at)) | Crypt::GetByte(s, at + 1) << 8 |
         Crypt::GetByte(s, at + 2) << 16 | static_cast<std::uint64_t>(Crypt::GetByte(s, at + 3)) << 24;
}

}  // namespace

std::string Crypt::push64(std::uint64_t r) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i)
    out[i] = static_cast<char>(r >> (8 * i));
  return out;
}

bool Crypt::read64(std::string_view x, std::string_view y, std::array<std::uint64_t, 2>& xx,
                   std::array<std::uint64_t, 2>& yy) {
  if (x.size() != 8 || y.size() != 8) return false;
  xx = {Word32LittleEndian(x, 0), Word32LittleEndian(x, 4)};
  yy = {Word32LittleEndian(y, 0), Word32LittleEndian(y, 4)};
  return true;
}

std::string Crypt::RandomKey(const std::function<std::uint8_t()>& nextByte) {
  // The servers' own fix-up for a zero xor (setting the lowest bit of the first byte) turns a first
  // byte of 254 into 255; drawing the whole key again keeps both promises and the draw uniform.
  std::string key(8, '\0');
  for (;;) {
    std::uint8_t parity = 0;
    for (char& c : key) {
      std::uint8_t b;
      do
        b = nextByte();
      while (b == 255);
      c = static_cast<char>(b);
      parity ^= b;
    }
    if (parity != 0) return key;
  }
}

std::string Crypt::RandomKey() {
  // The operating system's generator, read four bytes at a time.
  thread_local std::random_device device;
  std::uint32_t word = 0;
  int left = 0;
  return RandomKey([&]() -> std::uint8_t {
    if (left == 0) {
      word = device();
      left = 4;
    }
    const auto b = static_cast<std::uint8_t>(word);
    word >>= 8;
    --left;
    return b;
  });
}

std::string Crypt::DhExchange(std::string_view x) {
  if (x.size() != 8) return "";
  const std::uint64_t X = Word32LittleEndian(x, 0) | Word32LittleEndian(x, 4) << 32;
  if (X == 0) return "Can't be 0";
  return push64(powmodp(static_cast<std::uint64_t>(G), X));
}

std::string Crypt::DhSecret(std::string_view x, std::string_view y) {
  std::array<std::uint64_t, 2> xx{};
  std::array<std::uint64_t, 2> yy{};
  read64(x, y, xx, yy);
  const std::uint64_t X = LittleEndian64(xx);
  const std::uint64_t Y = LittleEndian64(yy);
  if (X == 0 || Y == 0) return "";
  return push64(powmodp(X, Y));
}

}  // namespace net

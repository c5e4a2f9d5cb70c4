// Base64 of byte texts with the servers' decoding rules: characters outside the alphabet are skipped,
// every group of four is checked on its own, and any malformed group turns the whole result into the
// text "error". The tables below only speed up the common groups; the results are those of the
// character-by-character rules.
#include <bit>
#include <cstring>

#include "net/crypt/crypt.h"

namespace net {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Indexed by c - 43, from '+' to 'z'.
constexpr signed char kDecodeTable[] = {
    62, -1, -1, -1, 63,                                                  // + , - . /
    52, 53, 54, 55, 56, 57, 58, 59, 60, 61,                              // 0-9
    -1, -1, -1, -2, -1, -1, -1,                                          // : ; < = > ? @
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,  // A-Q
    17, 18, 19, 20, 21, 22, 23, 24, 25,                                  // R-Z
    -1, -1, -1, -1, -1, -1,                                              // [ \ ] ^ _ `
    26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,  // a-q
    43, 44, 45, 46, 47, 48, 49, 50, 51,                                  // r-z
};
static_assert(sizeof(kDecodeTable) == 'z' - '+' + 1);

constexpr int Index(std::uint32_t c) {
  return c < 43 || c > 122 ? -1 : kDecodeTable[c - 43];
}

// Two symbols per 12 bits of input.
struct PairTable {
  char chars[2 * 4096];
};
constexpr PairTable MakePairs() {
  PairTable t{};
  for (int i = 0; i < 4096; ++i) {
    t.chars[2 * i] = kAlphabet[i >> 6];
    t.chars[2 * i + 1] = kAlphabet[i & 63];
  }
  return t;
}
constexpr PairTable kPairs = MakePairs();

// One table per slot of a group, holding the symbol's value already shifted to its place; anything
// that is not a plain symbol (skipped character or '=') sets the top bit and sends the group down the
// general path.
constexpr std::uint32_t kNotSymbol = 0x80000000u;
struct SlotTables {
  std::uint32_t slot[4][256];
};
constexpr SlotTables MakeSlots() {
  SlotTables t{};
  for (int c = 0; c < 256; ++c) {
    const int v = Index(static_cast<std::uint32_t>(c));
    for (int s = 0; s < 4; ++s) {
      t.slot[s][c] = v < 0 ? kNotSymbol : static_cast<std::uint32_t>(v) << (18 - 6 * s);
    }
  }
  return t;
}
constexpr SlotTables kSlots = MakeSlots();

inline std::uint64_t LoadBigEndian64(const unsigned char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
  return x;
}

inline void StoreBigEndian32(unsigned char* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

inline void PutPair(char* out, std::uint64_t twelveBits) {
  std::memcpy(out, &kPairs.chars[2 * twelveBits], 2);
}

}  // namespace

int Crypt::b64index(std::uint32_t c) {
  return Index(c);
}

std::string Crypt::Base64Encode(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::string result((n + 2) / 3 * 4, '\0');
  char* out = result.data();
  std::size_t i = 0;
  // Six bytes at a time through one 8-byte load.
  for (; n - i >= 8; i += 6, out += 8) {
    const std::uint64_t x = LoadBigEndian64(in + i);
    PutPair(out, (x >> 52) & 0xFFF);
    PutPair(out + 2, (x >> 40) & 0xFFF);
    PutPair(out + 4, (x >> 28) & 0xFFF);
    PutPair(out + 6, (x >> 16) & 0xFFF);
  }
  for (; n - i >= 3; i += 3, out += 4) {
    const std::uint32_t v = static_cast<std::uint32_t>(in[i]) << 16 | in[i + 1] << 8 | in[i + 2];
    PutPair(out, v >> 12);
    PutPair(out + 2, v & 0xFFF);
  }
  if (n - i == 1) {
    const std::uint32_t a = in[i];
    out[0] = kAlphabet[a >> 2];
    out[1] = kAlphabet[(a & 3) << 4];
    out[2] = '=';
    out[3] = '=';
  } else if (n - i == 2) {
    const std::uint32_t v = static_cast<std::uint32_t>(in[i]) << 8 | in[i + 1];
    out[0] = kAlphabet[v >> 10];
    out[1] = kAlphabet[(v >> 4) & 63];
    out[2] = kAlphabet[(v & 15) << 2];
    out[3] = '=';
  }
  return result;
}

std::string Crypt::Base64Decode(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // Every group consumes at least four characters and emits at most three bytes; one spare byte takes
  // the fourth byte of the word stores.
  std::string result(n / 4 * 3 + 1, '\0');
  auto* out = reinterpret_cast<unsigned char*>(result.data());
  std::size_t pos = 0;
  while (pos < n) {
    // Runs of plain groups, two at a time.
    while (n - pos >= 8) {
      const std::uint32_t v = kSlots.slot[0][in[pos]] | kSlots.slot[1][in[pos + 1]] |
                              kSlots.slot[2][in[pos + 2]] | kSlots.slot[3][in[pos + 3]];
      const std::uint32_t w = kSlots.slot[0][in[pos + 4]] | kSlots.slot[1][in[pos + 5]] |
                              kSlots.slot[2][in[pos + 6]] | kSlots.slot[3][in[pos + 7]];
      if ((v | w) & kNotSymbol) break;
      StoreBigEndian32(out, v << 8);
      StoreBigEndian32(out + 3, w << 8);
      out += 6;
      pos += 8;
    }
    if (pos == n) break;
    if (n - pos >= 4) {
      const std::uint32_t v = kSlots.slot[0][in[pos]] | kSlots.slot[1][in[pos + 1]] |
                              kSlots.slot[2][in[pos + 2]] | kSlots.slot[3][in[pos + 3]];
      if (!(v & kNotSymbol)) {
        StoreBigEndian32(out, v << 8);
        out += 3;
        pos += 4;
        continue;
      }
    }
    int c[4];
    int pads = 0;
    for (int& slot : c) {
      do {
        if (pos >= n) return "error";
        slot = Index(in[pos++]);
      } while (slot == -1);
      if (slot == -2) ++pads;
    }
    if (pads == 0) {
      const std::uint32_t v = static_cast<std::uint32_t>(c[0]) << 18 | c[1] << 12 | c[2] << 6 | c[3];
      *out++ = static_cast<unsigned char>(v >> 16);
      *out++ = static_cast<unsigned char>(v >> 8);
      *out++ = static_cast<unsigned char>(v);
    } else if (pads == 1) {
      if (c[3] != -2 || (c[2] & 3) != 0) return "error";
      const std::uint32_t v = static_cast<std::uint32_t>(c[0]) << 10 | c[1] << 4 | c[2] >> 2;
      *out++ = static_cast<unsigned char>(v >> 8);
      *out++ = static_cast<unsigned char>(v);
    } else if (pads == 2) {
      if (c[2] != -2 || c[3] != -2 || (c[1] & 15) != 0) return "error";
      *out++ = static_cast<unsigned char>(c[0] * 4 + (c[1] >> 4));
    } else {
      return "error";
    }
  }
  result.resize(out - reinterpret_cast<unsigned char*>(result.data()));
  return result;
}

}  // namespace net

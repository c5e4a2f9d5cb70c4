// Single DES (FIPS 46-3) in the combined S-box and P-permutation formulation: the block halves are kept
// rotated left by one bit after the initial permutation, so that each 6-bit window of the expansion is
// a plain shift of the half, and each S-box lookup already returns its four bits at their places after
// P. The tables are built at compile time from the standard's own tables.
#include <bit>

#include "net/crypt/crypt.h"

namespace net {

namespace {

// --- The standard's tables, bits numbered from 1 at the most significant end ---

constexpr std::uint8_t kSBox[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
};

constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                   35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                   46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// --- Derived tables ---

// Where bit i (1 to 32) of a half lives in a half rotated left by one.
constexpr int RotatedPlace(int i) {
  return (33 - i) % 32;
}

// kSP[j][v]: the output of S-box j + 1 for the 6-bit window v, after P, in the rotated layout.
struct SpTables {
  std::uint32_t sp[8][64];
};
constexpr SpTables MakeSp() {
  SpTables t{};
  for (int j = 0; j < 8; ++j) {
    for (int v = 0; v < 64; ++v) {
      const int row = ((v >> 4) & 2) | (v & 1);
      const int col = (v >> 1) & 15;
      const int s = kSBox[j][row * 16 + col];
      std::uint32_t word = 0;
      for (int q = 0; q < 4; ++q) {
        if (!((s >> (3 - q)) & 1)) continue;
        const int sOut = 4 * j + q + 1;
        for (int i = 1; i <= 32; ++i) {
          if (kP[i - 1] == sOut) word |= 1u << RotatedPlace(i);
        }
      }
      t.sp[j][v] = word;
    }
  }
  return t;
}
constexpr SpTables kSp = MakeSp();

// Each round's 48 key bits go into two words: the windows of the even S-boxes (2, 4, 6, 8) in the
// first, those of the odd ones (1, 3, 5, 7) in the second, each at bits 29-24, 21-16, 13-8 and 5-0,
// where desRound's shifted halves put the matching expansion windows.
constexpr std::uint64_t SubkeyBitPlace(int m) {  // m = 1..48; result: word index * 32 + bit
  const int group = (m - 1) / 6;                 // 0-based S-box
  const int within = (m - 1) % 6;
  const int word = (group % 2 == 1) ? 0 : 1;
  const int shift = 24 - 8 * (group / 2);
  return static_cast<std::uint64_t>(word * 32 + shift + 5 - within);
}

// PC-2 applied to a 7-bit piece of C or D (28 bits each, pieces counted from the most significant
// end), as the contribution to the two subkey words packed into one 64-bit value (first word high).
struct Pc2Tables {
  std::uint64_t piece[8][128];
};
constexpr Pc2Tables MakePc2() {
  Pc2Tables t{};
  for (int p = 0; p < 8; ++p) {
    for (int v = 0; v < 128; ++v) {
      std::uint64_t out = 0;
      for (int b = 0; b < 7; ++b) {
        if (!((v >> (6 - b)) & 1)) continue;
        const int cdBit = 7 * p + b + 1;  // 1..56 over C then D
        for (int m = 1; m <= 48; ++m) {
          if (kPC2[m - 1] != cdBit) continue;
          const auto place = SubkeyBitPlace(m);
          const int word = static_cast<int>(place / 32);
          const int bit = static_cast<int>(place % 32);
          out |= std::uint64_t{1} << (word == 0 ? 32 + bit : bit);
        }
      }
      t.piece[p][v] = out;
    }
  }
  return t;
}
constexpr Pc2Tables kPc2 = MakePc2();

constexpr bool SBoxRowsArePermutations() {
  for (const auto& box : kSBox) {
    for (int row = 0; row < 4; ++row) {
      unsigned seen = 0;
      for (int col = 0; col < 16; ++col)
        seen |= 1u << box[row * 16 + col];
      if (seen != 0xFFFF) return false;
    }
  }
  return true;
}
static_assert(SBoxRowsArePermutations());

constexpr std::uint32_t Rotate28(std::uint32_t x, int n) {
  return ((x << n) | (x >> (28 - n))) & 0x0FFFFFFF;
}

// Exchanges the bits of a selected by mask (shifted by n) with the bits of b selected by mask.
inline void SwapMove(std::uint32_t& a, std::uint32_t& b, int n, std::uint32_t mask) {
  const std::uint32_t t = ((a >> n) ^ b) & mask;
  b ^= t;
  a ^= t << n;
}

inline void Round(std::uint32_t x, std::uint32_t& y, const std::uint32_t* sk) {
  std::uint32_t t = sk[0] ^ x;
  y ^= kSp.sp[7][t & 0x3F] ^ kSp.sp[5][(t >> 8) & 0x3F] ^ kSp.sp[3][(t >> 16) & 0x3F] ^
       kSp.sp[1][(t >> 24) & 0x3F];
  t = sk[1] ^ std::rotr(x, 4);
  y ^= kSp.sp[6][t & 0x3F] ^ kSp.sp[4][(t >> 8) & 0x3F] ^ kSp.sp[2][(t >> 16) & 0x3F] ^
       kSp.sp[0][(t >> 24) & 0x3F];
}

inline void InitialPermutation(std::uint32_t& x, std::uint32_t& y) {
  SwapMove(x, y, 4, 0x0F0F0F0F);
  SwapMove(x, y, 16, 0x0000FFFF);
  SwapMove(y, x, 2, 0x33333333);
  SwapMove(y, x, 8, 0x00FF00FF);
  y = std::rotl(y, 1);
  const std::uint32_t t = (x ^ y) & 0xAAAAAAAA;
  x ^= t;
  y ^= t;
  x = std::rotl(x, 1);
}

inline void FinalPermutation(std::uint32_t& x, std::uint32_t& y) {
  x = std::rotr(x, 1);
  const std::uint32_t t = (x ^ y) & 0xAAAAAAAA;
  x ^= t;
  y ^= t;
  y = std::rotr(y, 1);
  SwapMove(y, x, 8, 0x00FF00FF);
  SwapMove(y, x, 2, 0x33333333);
  SwapMove(x, y, 16, 0x0000FFFF);
  SwapMove(x, y, 4, 0x0F0F0F0F);
}

inline std::uint32_t LoadBig32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

inline void StoreBig32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

inline void EncryptBlock(const std::uint32_t* sk, const std::uint8_t* in, std::uint8_t* out) {
  std::uint32_t x = LoadBig32(in);
  std::uint32_t y = LoadBig32(in + 4);
  InitialPermutation(x, y);
  for (int i = 0; i < 32; i += 4) {
    Round(y, x, sk + i);
    Round(x, y, sk + i + 2);
  }
  FinalPermutation(y, x);
  StoreBig32(out, y);
  StoreBig32(out + 4, x);
}

// Two independent blocks interleaved, so that the lookups of one fill the latency of the other.
inline void EncryptTwoBlocks(const std::uint32_t* sk, const std::uint8_t* in, std::uint8_t* out) {
  std::uint32_t x0 = LoadBig32(in), y0 = LoadBig32(in + 4);
  std::uint32_t x1 = LoadBig32(in + 8), y1 = LoadBig32(in + 12);
  InitialPermutation(x0, y0);
  InitialPermutation(x1, y1);
  for (int i = 0; i < 32; i += 4) {
    Round(y0, x0, sk + i);
    Round(y1, x1, sk + i);
    Round(x0, y0, sk + i + 2);
    Round(x1, y1, sk + i + 2);
  }
  FinalPermutation(y0, x0);
  FinalPermutation(y1, x1);
  StoreBig32(out, y0);
  StoreBig32(out + 4, x0);
  StoreBig32(out + 8, y1);
  StoreBig32(out + 12, x1);
}

}  // namespace

void Crypt::DesMainKs(Subkeys& SK, std::string_view key) {
  // PC-1 (parity bits dropped) into C and D of 28 bits each.
  const std::uint64_t k64 = static_cast<std::uint64_t>(GetUint32(key, 0)) << 32 | GetUint32(key, 4);
  std::uint32_t c = 0;
  std::uint32_t d = 0;
  for (int i = 0; i < 28; ++i) {
    c = c << 1 | static_cast<std::uint32_t>((k64 >> (64 - kPC1[i])) & 1);
    d = d << 1 | static_cast<std::uint32_t>((k64 >> (64 - kPC1[28 + i])) & 1);
  }
  for (int round = 0; round < 16; ++round) {
    c = Rotate28(c, kShifts[round]);
    d = Rotate28(d, kShifts[round]);
    std::uint64_t words = 0;
    for (int p = 0; p < 4; ++p) {
      words |= kPc2.piece[p][(c >> (21 - 7 * p)) & 0x7F];
      words |= kPc2.piece[4 + p][(d >> (21 - 7 * p)) & 0x7F];
    }
    SK[2 * round] = static_cast<std::uint32_t>(words >> 32);
    SK[2 * round + 1] = static_cast<std::uint32_t>(words);
  }
}

void Crypt::desKey(std::string_view key, Subkeys& SK) {
  if (key.size() == 8) DesMainKs(SK, key);
}

void Crypt::desIP(std::uint32_t& X, std::uint32_t& Y) {
  InitialPermutation(X, Y);
}

void Crypt::desFP(std::uint32_t& X, std::uint32_t& Y) {
  FinalPermutation(X, Y);
}

void Crypt::desRound(std::uint32_t& X, std::uint32_t& Y, const Subkeys& SK, std::size_t& index) {
  if (index + 1 >= SK.size()) return;
  Round(X, Y, SK.data() + index);
  index += 2;
}

void Crypt::desCrypt(const Subkeys& SK, std::span<const std::uint8_t> input, std::size_t inputStart,
                     std::span<std::uint8_t> output, std::size_t outputStart) {
  if (inputStart > input.size() || input.size() - inputStart < 8) return;
  if (outputStart > output.size() || output.size() - outputStart < 8) return;
  EncryptBlock(SK.data(), input.data() + inputStart, output.data() + outputStart);
}

std::string Crypt::Desencode(std::string_view key, std::string_view text) {
  Subkeys sk{};
  desKey(key, sk);
  const std::size_t n = text.size();
  const std::size_t full = n / 8 * 8;
  std::string result(full + 8, '\0');
  const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
  auto* out = reinterpret_cast<std::uint8_t*>(result.data());
  std::size_t offset = 0;
  for (; full - offset >= 16; offset += 16)
    EncryptTwoBlocks(sk.data(), in + offset, out + offset);
  if (offset < full) {
    EncryptBlock(sk.data(), in + offset, out + offset);
    offset += 8;
  }
  // The end marker: the last 0 to 7 bytes, 0x80, then zeros; a whole block of its own when the text
  // fills its blocks exactly.
  std::uint8_t last[8] = {};
  for (std::size_t i = 0; i < n - offset; ++i)
    last[i] = in[offset + i];
  last[n - offset] = 0x80;
  EncryptBlock(sk.data(), last, out + offset);
  return result;
}

}  // namespace net

/*
 * Checks the MD5 compression function, the keyed digest built for 8-byte inputs and the two-word
 * hash behind hashKey. digestMd5 is tied to OpenSSL by rebuilding a whole MD5 from it, while
 * Hmac64 and hashKey are held to fixed vectors. The remaining tests pin the helpers: byte order,
 * rotation counts and the treatment of malformed or overlong input.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "net/crypt/crypt.h"
#include "net/crypt/test_bytes.h"

namespace net {
namespace {

using testing::Hex;
using testing::Unhex;

std::uint32_t LittleEndian32(const unsigned char* p) {
  // The top byte is widened before the shift, since as an int a value of 0x80 or more would not
  // fit after << 24.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// For a message of at most 55 bytes MD5 runs the compression function once, over the message, 0x80,
// zeros and the bit length, and adds the initial state to what the function returns. digestMd5 leaves
// that addition out, so adding it back must give OpenSSL's digest.
TEST(Digest, CompressionFunctionFeedsForwardIntoMd5) {
  constexpr std::uint32_t kInitial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::mt19937_64 rng(55);
  for (std::size_t n = 0; n <= 55; ++n) {
    // At 55 bytes the message, the 0x80 and the 8 length bytes fill the 64 exactly, with no zeros
    // between; this length gets the most rounds.
    for (int round = 0; round < (n == 55 ? 200 : 3); ++round) {
      const std::string message = testing::RandomBytes(rng, n);
      unsigned char block[64] = {};
      std::copy(message.begin(), message.end(), block);
      block[n] = 0x80;
      // MD5 stores the length in bits, least significant byte first: 55 bytes are 440 bits, stored
      // as b8 01 and six zeros.
      const std::uint64_t bits = 8 * n;
      for (int i = 0; i < 8; ++i)
        block[56 + i] = static_cast<unsigned char>(bits >> (8 * i));
      std::array<std::uint32_t, 16> w;
      for (int i = 0; i < 16; ++i)
        w[i] = LittleEndian32(block + 4 * i);
      std::array<std::uint32_t, 4> state;
      Crypt::digestMd5(w, state);
      std::string fed(16, '\0');
      for (int i = 0; i < 4; ++i) {
        // Unsigned addition wraps modulo 2^32, as MD5 requires.
        const std::uint32_t word = state[i] + kInitial[i];
        for (int j = 0; j < 4; ++j)
          fed[4 * i + j] = static_cast<char>(word >> (8 * j));
      }
      unsigned char md5[EVP_MAX_MD_SIZE];
      unsigned int md5Size = 0;
      ASSERT_EQ(EVP_Digest(message.data(), message.size(), md5, &md5Size, EVP_md5(), nullptr), 1);
      ASSERT_EQ(Hex(fed), Hex(std::string_view(reinterpret_cast<const char*>(md5), md5Size)))
          << "length " << n;
    }
  }
}

TEST(Digest, Rfc1321Tables) {
  EXPECT_EQ(Crypt::k[0], 0xd76aa478u);
  EXPECT_EQ(Crypt::k[63], 0xeb86d391u);
  const int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
  // Each run of 16 steps repeats its own four shifts: step 18 takes row 18 / 16 = 1 and column 18
  // % 4 = 2, which is 14.
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(Crypt::r[i], shifts[i / 16][i % 4]) << i;
}

// The message and key are raw bytes, the digest is hexadecimal text.
struct HmacCase {
  std::string_view message;
  std::string_view key;
  std::string_view digest;
};

// Computed by a separate implementation of the construction.
constexpr HmacCase kHmacCases[] = {
    {"abcdefgh", "12345678", "fe3bcdd7a8bb7ce5"},
    {"\xff\xff\xff\xff\xff\xff\xff\xff", "\x80\x81\x82\x83\x84\x85\x86\x87", "790aab9aa4e42f30"},
};

// In the second case each byte has its top bit set, so sign extension while packing bytes into
// words would show.
TEST(Digest, Hmac64Vectors) {
  for (const auto& c : kHmacCases)
    EXPECT_EQ(Hex(Crypt::Hmac64(c.message, c.key)), c.digest) << c.message;
}

// A malformed pair digests four zero words, whichever side is malformed.
TEST(Digest, Hmac64OfMalformedInputDigestsZeroWords) {
  const std::string zero = Crypt::Hmac64(std::string(8, '\0'), std::string(8, '\0'));
  EXPECT_EQ(Hex(zero), "a2a90fe5ec190ee5");
  EXPECT_EQ(Crypt::Hmac64("1234567", "12345678"), zero);
  EXPECT_EQ(Crypt::Hmac64("12345678", "123456789"), zero);
  EXPECT_EQ(Crypt::Hmac64("error", ""), zero);
  EXPECT_EQ(Crypt::Hmac64("", ""), zero);
}

TEST(Digest, HmacUsesOnlyTheLowWords) {
  std::array<std::uint32_t, 2> plain;
  std::array<std::uint32_t, 2> high;
  Crypt::hmac({1, 2}, {3, 4}, plain);
  // The low words are again 1, 2, 3 and 4; the different high halves must not reach the digest.
  Crypt::hmac({0xAB00000001ull, 0xCD00000002ull}, {0xEF00000003ull, 0x1200000004ull}, high);
  EXPECT_EQ(plain, high);
}

TEST(Digest, PushqwordIsLittleEndianPerWord) {
  EXPECT_EQ(Hex(Crypt::pushqword({0x04030201, 0x08070605})), "0102030405060708");
}

// Shifting a 32-bit value by 32 is undefined in C++, so the count must be reduced first. A count
// of -1 becomes 31, the same as one step to the right.
TEST(Digest, LeftRotateTakesTheCountModulo32) {
  EXPECT_EQ(Crypt::LEFTROTATE(0x80000001u, 0), 0x80000001u);
  EXPECT_EQ(Crypt::LEFTROTATE(0x80000001u, 1), 0x00000003u);
  EXPECT_EQ(Crypt::LEFTROTATE(0x80000001u, 32), 0x80000001u);
  EXPECT_EQ(Crypt::LEFTROTATE(0x80000001u, 33), 0x00000003u);
  EXPECT_EQ(Crypt::LEFTROTATE(0x80000001u, -1), 0xC0000000u);
}

// The empty text returns the two start values. For "a" the first word is 5381 * 33 + 97 =
// 0x0002b606, stored as 06 b6 02 00.
TEST(Hash, Vectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "05150000a7c6674e"},  // 5381 and 1315423911, least significant byte first
      {"a", "06b602004d00f5ae"},
      {"dXNlcg==@VGFwVGFw#c3ViaWQ=:1", "3c8eab4271db3aad"},
  };
  for (const auto& [text, hash] : cases)
    EXPECT_EQ(Hex(Crypt::hashKey(text)), hash) << text;
  // All 256 byte values in one text reveal a hash that reads bytes above 0x7f as negative.
  std::string all;
  for (int c = 0; c < 256; ++c)
    all += static_cast<char>(c);
  EXPECT_EQ(Hex(Crypt::hashKey(all)), "85945b9a7a0ea7b2");
}

TEST(Hash, CountSelectsAPrefixAndIsBoundedByTheText) {
  std::array<std::uint8_t, 8> prefix;
  std::array<std::uint8_t, 8> whole;
  Crypt::Hash("abc", 1, prefix);
  EXPECT_EQ(std::string(prefix.begin(), prefix.end()), Crypt::hashKey("a"));
  // A count of 1000 must stop after the three characters.
  Crypt::Hash("abc", 1000, whole);
  EXPECT_EQ(std::string(whole.begin(), whole.end()), Crypt::hashKey("abc"));
}

}  // namespace
}  // namespace net

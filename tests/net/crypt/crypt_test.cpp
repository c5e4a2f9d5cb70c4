#include "net/crypt/crypt.h"

#include <gtest/gtest.h>

#include <deque>

#include "net/crypt/test_bytes.h"

namespace net {
namespace {

using testing::Hex;

TEST(ToHex, ShortTextFillsTheFrameWithZeroCharacters) {
  const std::string hex = Crypt::ToHex("\x01\xab\xff");
  ASSERT_EQ(hex.size(), 256u);
  EXPECT_EQ(hex.substr(0, 6), "01abff");
  EXPECT_EQ(hex.find_first_not_of('\0', 6), std::string::npos);
  EXPECT_EQ(Crypt::ToHex(""), std::string(256, '\0'));
}

TEST(ToHex, TextOfHalfTheFrameFillsIt) {
  std::string expected;
  for (int i = 0; i < 128; ++i)
    expected += "5a";
  EXPECT_EQ(Crypt::ToHex(std::string(128, '\x5a')), expected);
}

// Longer texts keep every digit and get no padding.
TEST(ToHex, LongerTextGrowsTheFrame) {
  std::mt19937_64 rng(4);
  const std::string text = testing::RandomBytes(rng, 300);
  EXPECT_EQ(Crypt::ToHex(text), Hex(text));
  EXPECT_EQ(Crypt::ToHex(std::string(129, '\0')), std::string(258, '0'));
}

TEST(Characters, ReadsAreBigEndianAndBoundedByTheText) {
  const std::string s = "\x01\x02\x03\x04\xff";
  EXPECT_EQ(Crypt::GetByte(s, 4), 0xffu);
  EXPECT_EQ(Crypt::GetByte(s, 5), 0u);
  EXPECT_EQ(Crypt::GetUint32(s, 0), 0x01020304u);
  EXPECT_EQ(Crypt::GetUint32Ex(s, 1), 0x020304ffu);
  EXPECT_EQ(Crypt::GetUint32(s, 3), 0x04ff0000u);
  EXPECT_EQ(Crypt::GetUint32(s, 100), 0u);
}

TEST(Characters, WritesAreBigEndianAndBoundedByTheArray) {
  std::array<std::uint8_t, 6> b{};
  Crypt::PutUint32(0x01020304, b, 1);
  EXPECT_EQ(b, (std::array<std::uint8_t, 6>{0, 1, 2, 3, 4, 0}));
  Crypt::PutUint32Ex(0xa1a2a3a4, b, 4);
  EXPECT_EQ(b, (std::array<std::uint8_t, 6>{0, 1, 2, 3, 0xa1, 0xa2}));
  Crypt::PutUint32(0xffffffff, b, 9);
  EXPECT_EQ(b, (std::array<std::uint8_t, 6>{0, 1, 2, 3, 0xa1, 0xa2}));
}

// Feeds RandomKey a fixed byte sequence; running past it is a test failure, not a hang.
class ScriptedBytes {
 public:
  explicit ScriptedBytes(std::initializer_list<int> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  std::uint8_t operator()() {
    if (bytes_.empty()) {
      ADD_FAILURE() << "RandomKey drew more bytes than scripted";
      return 1;
    }
    const int b = bytes_.front();
    bytes_.pop_front();
    return static_cast<std::uint8_t>(b);
  }
  std::size_t left() const { return bytes_.size(); }

 private:
  std::deque<int> bytes_;
};

TEST(RandomKey, SkipsByte255) {
  ScriptedBytes bytes{255, 7, 255, 255, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(Hex(Crypt::RandomKey(std::ref(bytes))), "0701020304050607");
  EXPECT_EQ(bytes.left(), 0u);
}

// The servers' fix-up would set the low bit of the first byte here and make it 255; a key whose bytes
// xor to 0 is drawn again instead, the all-zero key among them.
TEST(RandomKey, DrawsAgainWhenTheBytesXorToZero) {
  ScriptedBytes bytes{254, 254, 0, 0, 0, 0, 0, 0,  //
                      0,   0,   0, 0, 0, 0, 0, 0,  //
                      254, 0,   0, 0, 0, 0, 0, 1};
  EXPECT_EQ(Hex(Crypt::RandomKey(std::ref(bytes))), "fe00000000000001");
  EXPECT_EQ(bytes.left(), 0u);
}

TEST(RandomKey, SystemSourceKeepsBothInvariants) {
  std::array<int, 256> seen{};
  for (int i = 0; i < 20000; ++i) {
    const std::string key = Crypt::RandomKey();
    ASSERT_EQ(key.size(), 8u);
    std::uint8_t parity = 0;
    for (unsigned char b : key) {
      ASSERT_NE(b, 255);
      ++seen[b];
      parity ^= b;
    }
    ASSERT_NE(parity, 0) << Hex(key);
  }
  // 160000 bytes over 255 values: every value shows up.
  for (int b = 0; b < 255; ++b)
    EXPECT_GT(seen[b], 300) << b;
}

}  // namespace
}  // namespace net

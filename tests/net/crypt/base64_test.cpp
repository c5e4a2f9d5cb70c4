/*
 * Checks Crypt::Base64Encode, Base64Decode and b64index against fixed vectors, OpenSSL's block
 * functions and DecodeByTheRules, a slow decoder written out here one group at a time. OpenSSL
 * serves for well-formed text; texts with skipped characters or misplaced padding are compared
 * with DecodeByTheRules. The generators have fixed seeds, so a failure repeats on the next run. A
 * refused text decodes to the word "error", which the tables and the slow decoder use as well.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "net/crypt/crypt.h"
#include "net/crypt/test_bytes.h"

namespace net {
namespace {

using testing::Hex;
using testing::RandomBytes;

struct Vector {
  std::string_view plain;
  std::string_view encoded;
};

// RFC 4648, section 10.
constexpr Vector kRfc4648[] = {{"", ""},
                               {"f", "Zg=="},
                               {"fo", "Zm8="},
                               {"foo", "Zm9v"},
                               {"foob", "Zm9vYg=="},
                               {"fooba", "Zm9vYmE="},
                               {"foobar", "Zm9vYmFy"}};

TEST(Base64, Rfc4648Vectors) {
  for (const auto& v : kRfc4648) {
    EXPECT_EQ(Crypt::Base64Encode(v.plain), v.encoded);
    EXPECT_EQ(Crypt::Base64Decode(v.encoded), v.plain);
  }
}

std::string OpenSslEncode(std::string_view bytes) {
  // Four characters for each started group of three bytes, plus one for the terminating zero that
  // EVP_EncodeBlock writes: 4 bytes need 4 * (6 / 3) + 1 = 9.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), testing::Bytes(bytes),
                                static_cast<int>(bytes.size()));
  // The returned length leaves out the terminating zero, so this cuts it off.
  out.resize(n);
  return out;
}

// EVP_DecodeBlock counts the bytes that padding stands for; they are cut here.
std::string OpenSslDecode(std::string_view text) {
  std::string out(3 * (text.size() / 4) + 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), testing::Bytes(text),
                                static_cast<int>(text.size()));
  if (n < 0) return "openssl failed";
  std::size_t pads = 0;
  // Counts at most two '=' from the end. For "Zg==" n is 3 and pads is 2, which leaves the single
  // byte "f".
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '=' && pads < 2; --i)
    ++pads;
  out.resize(n - pads);
  return out;
}

TEST(Base64, AgreesWithOpenSslOnRandomBytes) {
  std::mt19937_64 rng(3);
  for (std::size_t n = 0; n < 300; ++n) {
    const std::string bytes = RandomBytes(rng, n);
    const std::string encoded = Crypt::Base64Encode(bytes);
    ASSERT_EQ(encoded, OpenSslEncode(bytes)) << "length " << n;
    ASSERT_EQ(encoded.size(), 4 * ((n + 2) / 3));
    ASSERT_EQ(Hex(Crypt::Base64Decode(encoded)), Hex(bytes)) << "length " << n;
    ASSERT_EQ(Hex(OpenSslDecode(encoded)), Hex(bytes));
  }
  // 100003 is 3 * 33334 + 1, so the long text ends in a group with two '='.
  const std::string large = RandomBytes(rng, 100003);
  EXPECT_EQ(Crypt::Base64Encode(large), OpenSslEncode(large));
  EXPECT_EQ(Crypt::Base64Decode(OpenSslEncode(large)), large);
}

// Symbols map to 0..63, '=' to -2 and the other codes here to -1. Many cases sit right beside a
// symbol range, such as '@' before 'A' and '[' after 'Z'. 0x10000 + 'A' shows that the code must
// not be cut to its low byte, which would give 0.
TEST(Base64, IndexOfEveryCharacterClass) {
  const std::pair<std::uint32_t, int> cases[] = {
      {'+', 62}, {'/', 63}, {'0', 52},   {'9', 61},          {'=', -2}, {'A', 0},  {'Z', 25},
      {'a', 26}, {'z', 51}, {',', -1},   {'-', -1},          {'.', -1}, {':', -1}, {'<', -1},
      {'>', -1}, {'@', -1}, {'[', -1},   {'`', -1},          {42, -1},  {0, -1},   {'\r', -1},
      {123, -1}, {255, -1}, {0x100, -1}, {0x10000 + 'A', -1}};
  for (const auto& [c, value] : cases)
    EXPECT_EQ(Crypt::b64index(c), value) << "code " << c;
}

struct DecodeCase {
  std::string_view text;
  std::string_view plain;  // "error" where the decoder refuses
};

constexpr DecodeCase kDecodeCases[] = {
    {"QUJD", "ABC"},       {"QUI=", "AB"},
    {"QQ==", "A"},         {"QUJ=", "error"},  // '=' last, third symbol with low bits set
    {"QR==", "error"},                         // '==' with second symbol's low four bits set
    {"QUJ", "error"},                          // ends after three symbols
    {"QUJD\r", "error"},                       // the skipped carriage return opens a group that never fills
    {"QUJD\r\n", "error"}, {"QUJD=", "error"},
    {"QQ==QUJD", "AABC"},                            // a padded group in the middle, decoding goes on
    {"QUI=QUJD", "ABABC"}, {" Q\nU\rJ-D", "ABC"},    // skipped characters inside a group
    {"{QUJD", "ABC"},      {"Q\xc3\xa9UJD", "ABC"},  // bytes above 'z' are skipped too
    {"=QUJ", "error"},                               // a single '=' anywhere but last
    {"QU=J", "error"},     {"Q=Q=", "error"},        // two '=' not in the last two slots
    {"=Q=Q", "error"},     {"Q===", "error"},
    {"====", "error"},     {"", ""},
    {"\r\n", "error"},
};

TEST(Base64, DecodeSkipAndErrorRules) {
  for (const auto& c : kDecodeCases) {
    EXPECT_EQ(Hex(Crypt::Base64Decode(c.text)), Hex(c.plain)) << "text \"" << c.text << '"';
  }
}

TEST(Base64, EncodeLengthsAroundAGroup) {
  EXPECT_EQ(Crypt::Base64Encode(""), "");
  // 0xff splits into 111111 and 11 filled up with four zeros, that is 63 and 48, hence '/' and
  // 'w'.
  EXPECT_EQ(Crypt::Base64Encode(std::string(1, '\xff')), "/w==");
  EXPECT_EQ(Crypt::Base64Encode("\xff\xfe"), "//4=");
  EXPECT_EQ(Crypt::Base64Encode("\xfb\xff\xbf"), "+/+/");
  EXPECT_EQ(Crypt::Base64Encode(std::string(3, '\0')), "AAAA");
}

// The group rules character by character, as the servers apply them.
std::string DecodeByTheRules(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    int c[4];
    int pads = 0;
    for (int& slot : c) {
      do {
        // Text that ends inside a group is refused, even if just skipped characters followed the
        // last full group.
        if (pos >= text.size()) return "error";
        // Where char is signed, a byte of 0x80 or more would be negative without the cast and
        // reach b64index as another code.
        slot = Crypt::b64index(static_cast<unsigned char>(text[pos++]));
      } while (slot == -1);
      pads += slot == -2;
    }
    if (pads == 0) {
      // "QUJD" gives 16, 20, 9 and 3, so v is 0x414243, "ABC".
      const int v = c[0] << 18 | c[1] << 12 | c[2] << 6 | c[3];
      out += static_cast<char>(v >> 16);
      out += static_cast<char>(v >> 8);
      out += static_cast<char>(v);
    } else if (pads == 1 && c[3] == -2 && (c[2] & 3) == 0) {
      // The third symbol's two zero bits drop out and 16 bits remain: "QUI=" gives 0x4142.
      const int v = c[0] << 10 | c[1] << 4 | c[2] >> 2;
      out += static_cast<char>(v >> 8);
      out += static_cast<char>(v);
    } else if (pads == 2 && c[2] == -2 && c[3] == -2 && (c[1] & 15) == 0) {
      out += static_cast<char>(c[0] * 4 + (c[1] >> 4));
    } else {
      // One bad group refuses the whole text; bytes already decoded into out are dropped.
      return "error";
    }
  }
  return out;
}

// Texts mixing symbols, padding and skipped characters, so that groups fall on and off the fast
// path at every offset.
TEST(Base64, DecodeOfMixedTextsFollowsTheGroupRules) {
  std::mt19937_64 rng(99);
  const std::string_view symbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  int errors = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const std::size_t n = rng() % 40;
    for (std::size_t j = 0; j < n; ++j) {
      const auto pick = rng() % 100;
      if (pick < 90) {
        text += symbols[rng() % 64];
      } else if (pick < 94) {
        text += '=';
      } else {
        // The index stays within the literal's eight characters, so its terminating zero is not
        // picked.
        text += "\r\n -.@{\x80"[rng() % 8];
      }
    }
    const std::string expected = DecodeByTheRules(text);
    errors += expected == "error";
    ASSERT_EQ(Hex(Crypt::Base64Decode(text)), Hex(expected)) << "text \"" << text << '"';
  }
  // Guards the mix itself: if nearly all texts were refused, or nearly all accepted, the
  // comparison would hardly exercise the other outcome.
  EXPECT_GT(errors, 1000);
  EXPECT_LT(errors, 19000);
}

}  // namespace
}  // namespace net

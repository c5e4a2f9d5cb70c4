#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>

#include "net/crypt/crypt.h"
#include "net/crypt/test_bytes.h"

namespace net {
namespace {

using testing::Hex;
using testing::RandomBytes;
using testing::Unhex;

// OpenSSL keeps single DES in its legacy provider. Loading a provider by hand stops OpenSSL from
// loading the default one by itself, so both stay loaded until every test has run (the others use
// the default one).
class OpenSslProviders : public ::testing::Environment {
 public:
  void SetUp() override {
    legacy_ = OSSL_PROVIDER_load(nullptr, "legacy");
    default_ = OSSL_PROVIDER_load(nullptr, "default");
  }
  void TearDown() override {
    if (default_) OSSL_PROVIDER_unload(default_);
    if (legacy_) OSSL_PROVIDER_unload(legacy_);
  }
  static bool Loaded() { return instance->legacy_ != nullptr && instance->default_ != nullptr; }

  static OpenSslProviders* instance;

 private:
  OSSL_PROVIDER* legacy_ = nullptr;
  OSSL_PROVIDER* default_ = nullptr;
};

OpenSslProviders* OpenSslProviders::instance =
    static_cast<OpenSslProviders*>(::testing::AddGlobalTestEnvironment(new OpenSslProviders));

class OpenSslDes {
 public:
  OpenSslDes()
      : cipher_(OpenSslProviders::Loaded() ? EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr) : nullptr) {}
  ~OpenSslDes() { EVP_CIPHER_free(cipher_); }
  bool ok() const { return cipher_ != nullptr; }

  // ECB over whole blocks, no padding.
  std::string Encrypt(std::string_view key, std::string_view blocks) const {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    std::string out(blocks.size() + 8, '\0');
    int len = 0;
    int tail = 0;
    if (EVP_EncryptInit_ex2(ctx.get(), cipher_, testing::Bytes(key), nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                          testing::Bytes(blocks), static_cast<int>(blocks.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &tail) != 1) {
      return "openssl failed";
    }
    out.resize(len + tail);
    return out;
  }

 private:
  EVP_CIPHER* cipher_;
};

std::string EncryptBlock(std::string_view key, std::string_view block) {
  Crypt::Subkeys sk{};
  Crypt::desKey(key, sk);
  std::string out(8, '\0');
  Crypt::desCrypt(sk, std::span(testing::Bytes(block), block.size()), 0,
                  std::span(reinterpret_cast<std::uint8_t*>(out.data()), out.size()), 0);
  return out;
}

TEST(Des, KnownAnswer) {
  EXPECT_EQ(Hex(EncryptBlock(Unhex("133457799bbcdff1"), Unhex("0123456789abcdef"))), "85e813540f0ab405");
}

TEST(Des, MatchesOpenSslOnRandomKeysAndBlocks) {
  OpenSslDes openssl;
  ASSERT_TRUE(openssl.ok()) << "OpenSSL's legacy provider has no DES-ECB";
  std::mt19937_64 rng(20261223);
  for (int i = 0; i < 2000; ++i) {
    const std::string key = RandomBytes(rng, 8);
    const std::string block = RandomBytes(rng, 8);
    ASSERT_EQ(Hex(EncryptBlock(key, block)), Hex(openssl.Encrypt(key, block)))
        << "key " << Hex(key) << " block " << Hex(block);
  }
}

// Desencode is DES-ECB of the text with 0x80 and zeros appended up to a whole block, which a
// correct cipher reproduces; lengths around the block edges exercise the paired-block path and the
// marker block.
TEST(Des, DesencodeIsEcbOfTheMarkedText) {
  OpenSslDes openssl;
  ASSERT_TRUE(openssl.ok());
  std::mt19937_64 rng(7);
  for (std::size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 100, 1024}) {
    const std::string key = RandomBytes(rng, 8);
    const std::string text = RandomBytes(rng, n);
    std::string marked = text + '\x80';
    marked.resize((marked.size() + 7) / 8 * 8, '\0');
    const std::string cipher = Crypt::Desencode(key, text);
    EXPECT_EQ(cipher.size(), n - n % 8 + 8) << n;
    EXPECT_EQ(Hex(cipher), Hex(openssl.Encrypt(key, marked))) << "length " << n;
  }
}

TEST(Des, EightBytesGiveAWholeMarkerBlock) {
  const std::string key = Unhex("133457799bbcdff1");
  const std::string cipher = Crypt::Desencode(key, Unhex("0123456789abcdef"));
  ASSERT_EQ(cipher.size(), 16u);
  EXPECT_EQ(Hex(cipher.substr(0, 8)), "85e813540f0ab405");
  EXPECT_EQ(cipher.substr(8), EncryptBlock(key, Unhex("8000000000000000")));
  EXPECT_EQ(Crypt::Desencode(key, ""), EncryptBlock(key, Unhex("8000000000000000")));
}

// A key of another length leaves the subkeys zero, which is also what the all-zero key (or one with
// only parity bits set) schedules.
TEST(Des, KeyOfWrongLengthEncryptsWithZeroSubkeys) {
  const std::string text = "login text";
  const std::string zeroKey(8, '\0');
  for (const std::string& key : {std::string(), std::string("1234567"), std::string("123456789")}) {
    EXPECT_EQ(Crypt::Desencode(key, text), Crypt::Desencode(zeroKey, text)) << key;
  }
  EXPECT_EQ(Crypt::Desencode(Unhex("0101010101010101"), text), Crypt::Desencode(zeroKey, text));
  Crypt::Subkeys sk{};
  Crypt::desKey("short", sk);
  EXPECT_EQ(sk, Crypt::Subkeys{});
}

TEST(Des, FinalPermutationUndoesInitialPermutation) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 1000; ++i) {
    const auto x0 = static_cast<std::uint32_t>(rng());
    const auto y0 = static_cast<std::uint32_t>(rng());
    std::uint32_t x = x0;
    std::uint32_t y = y0;
    Crypt::desIP(x, y);
    Crypt::desFP(x, y);
    ASSERT_EQ(x, x0);
    ASSERT_EQ(y, y0);
  }
}

TEST(Des, BlockOutsideTheArraysIsNotTouched) {
  Crypt::Subkeys sk{};
  std::array<std::uint8_t, 8> in{};
  std::array<std::uint8_t, 12> out{};
  out.fill(0xAA);
  Crypt::desCrypt(sk, in, 1, out, 0);
  Crypt::desCrypt(sk, in, 0, out, 5);
  for (auto b : out)
    EXPECT_EQ(b, 0xAA);
}

}  // namespace
}  // namespace net

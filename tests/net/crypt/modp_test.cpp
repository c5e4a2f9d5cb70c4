/*
 * Checks the arithmetic modulo P behind the key exchange, and the byte packing around it. Fast
 * products and powers are compared with literal versions on edge values and on seeded random
 * operands, so a failing pair comes back on the next run. Bases below P are also checked against
 * OpenSSL, which then serves as the reference for the exchange tests. Bases at or above P are
 * pinned by fixed expectations instead, because there the results can differ from the plain
 * mathematical remainder.
 */
#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <limits>
#include <vector>

#include "net/crypt/crypt.h"
#include "net/crypt/modp_literal.h"
#include "net/crypt/test_bytes.h"

namespace net {
namespace {

constexpr std::uint64_t P = Crypt::P;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Operands drawn so that every region a caller can reach is hit often: small values, values around
// P, P itself, the 58 values above P, powers of two and plain random words.
std::uint64_t Operand(std::mt19937_64& rng) {
  switch (rng() % 8) {
    case 0:
      return rng() % 1000;
    case 1:
      return P - 1 - rng() % 1000;
    case 2:
      return P;
    case 3:
      // kMax - P is 58, so the offset runs from 0 to 57 and the sum from P + 1 to kMax without
      // wrapping.
      return P + 1 + rng() % (kMax - P);
    case 4:
      return std::uint64_t{1} << (rng() % 64);
    case 5:
      return kMax - rng() % 3;
    default:
      return rng();
  }
}

TEST(ModP, FastProductIsTheLiteralProduct) {
  std::vector<std::uint64_t> corners = {0,
                                        1,
                                        2,
                                        58,
                                        59,
                                        60,
                                        P / 2,
                                        P / 2 + 1,
                                        P - 2,
                                        P - 1,
                                        P,
                                        std::uint64_t{1} << 63,
                                        (std::uint64_t{1} << 63) - 1,
                                        kMax - 1,
                                        kMax};
  // The loop ends when a wraps from kMax to 0; a bound of a <= kMax would hold for every value and
  // never end.
  for (std::uint64_t a = P + 1; a != 0; ++a)
    corners.push_back(a);  // every base above P
  for (std::uint64_t a : corners) {
    for (std::uint64_t b : corners) {
      ASSERT_EQ(Crypt::mulModP(a, b), MulModPLiteral(a, b)) << a << " * " << b;
    }
  }
  std::mt19937_64 rng(1);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t a = Operand(rng);
    const std::uint64_t b = Operand(rng);
    ASSERT_EQ(Crypt::mulModP(a, b), MulModPLiteral(a, b)) << a << " * " << b;
  }
}

TEST(ModP, FastPowerIsTheLiteralPower) {
  std::mt19937_64 rng(2);
  const std::uint64_t exponents[] = {0, 1, 2, 3, 4, 5, P - 1, P, P + 1, kMax};
  // Bases below 2^58 take the short product; the edges on both sides of it too.
  constexpr std::uint64_t kShort = std::uint64_t{1} << 58;
  for (std::uint64_t a : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{5}, kShort - 1, kShort,
                          kShort + 1, P - 1, P, P + 1, kMax}) {
    for (std::uint64_t b : exponents)
      ASSERT_EQ(Crypt::powModP(a, b), PowModPLiteral(a, b)) << a << " ^ " << b;
  }
  for (int i = 0; i < 4000; ++i) {
    // Odd rounds shift by 6 to 63 bits, which keeps the base below 2^58 and so on the short
    // product; even rounds draw from all regions.
    const std::uint64_t a = i % 2 == 0 ? Operand(rng) : rng() >> (6 + rng() % 58);
    const std::uint64_t b = rng() >> (rng() % 64);
    ASSERT_EQ(Crypt::powModP(a, b), PowModPLiteral(a, b)) << a << " ^ " << b;
  }
}

// Above P the doubling-and-adding product does not reduce; the servers compute it that way, so the
// fast product must too.
TEST(ModP, ProductOfABaseAboveP) {
  EXPECT_EQ(Crypt::mulModP(kMax, 1), kMax);
  EXPECT_EQ(Crypt::mulModP(P, 12345), 0u);
  EXPECT_EQ(Crypt::mulModP(12345, P), 0u);
}

// powmodp reduces a base only when it is greater than P: P + 1 becomes 1 and kMax becomes 58, but
// P itself stays, so its first power is P and higher powers are 0. powModP does not reduce the
// base first, hence kMax to the power 1 is still kMax.
TEST(ModP, BaseEqualToPStaysUnreduced) {
  EXPECT_EQ(Crypt::powmodp(P, 1), P);
  EXPECT_EQ(Crypt::powmodp(P, 2), 0u);
  EXPECT_EQ(Crypt::powmodp(P, kMax), 0u);
  EXPECT_EQ(Crypt::powmodp(P + 1, 1), 1u);
  EXPECT_EQ(Crypt::powmodp(kMax, 1), 58u);
  EXPECT_EQ(Crypt::powModP(kMax, 1), kMax);
}

// Owns one set of OpenSSL numbers for its lifetime and reuses them: the modulus is set once in the
// constructor, while each PowMod overwrites the operands and the result.
class BigNumbers {
 public:
  BigNumbers() : ctx_(BN_CTX_new()), a_(BN_new()), b_(BN_new()), p_(BN_new()), r_(BN_new()) {
    BN_set_word(p_, P);
  }
  ~BigNumbers() {
    BN_free(r_);
    BN_free(p_);
    BN_free(b_);
    BN_free(a_);
    BN_CTX_free(ctx_);
  }
  std::uint64_t PowMod(std::uint64_t a, std::uint64_t b) {
    BN_set_word(a_, a);
    BN_set_word(b_, b);
    // A failed OpenSSL call gives this marker, which should then show up as a mismatch in the
    // comparing assertion.
    if (BN_mod_exp(r_, a_, b_, p_, ctx_) != 1) return 0xDEAD;
    return BN_get_word(r_);
  }

 private:
  BN_CTX* ctx_;
  BIGNUM* a_;
  BIGNUM* b_;
  BIGNUM* p_;
  BIGNUM* r_;
};

TEST(ModP, PowerAgreesWithOpenSslBelowP) {
  // BN_set_word and BN_get_word pass a single BN_ULONG, so a narrower one would cut the 64-bit
  // operands and results.
  static_assert(sizeof(BN_ULONG) >= 8);
  BigNumbers bn;
  std::mt19937_64 rng(5);
  for (int i = 0; i < 3000; ++i) {
    std::uint64_t a = Operand(rng);
    // OpenSSL reduces fully, whereas powmodp(P, 1) gives P, so only bases below P can be compared.
    if (a >= P) a = rng() % P;
    // The shift can leave 0, which is raised to 1, so exponent 0 is not compared here.
    const std::uint64_t b = std::max<std::uint64_t>(1, rng() >> (rng() % 64));
    ASSERT_EQ(Crypt::powmodp(a, b), bn.PowMod(a, b)) << a << " ^ " << b;
  }
}

TEST(Dh, ExchangeIsGeneratorPowerOfTheLittleEndianKey) {
  BigNumbers bn;
  std::mt19937_64 rng(8);
  EXPECT_EQ(Crypt::DhExchange(Crypt::push64(1)), Crypt::push64(5));
  EXPECT_EQ(Crypt::DhExchange(Crypt::push64(2)), Crypt::push64(25));
  for (int i = 0; i < 200; ++i) {
    const std::string key = Crypt::RandomKey();
    std::uint64_t x = 0;
    // Starts at the last byte because it is the most significant: key bytes 01 02 followed by
    // zeros give 0x0201, or 513. The cast keeps bytes from 0x80 up from being sign-extended over
    // the higher bits.
    for (int j = 7; j >= 0; --j)
      x = x << 8 | static_cast<unsigned char>(key[j]);
    ASSERT_EQ(Crypt::DhExchange(key), Crypt::push64(bn.PowMod(5, x)));
  }
}

TEST(Dh, ExchangeRefusals) {
  EXPECT_EQ(Crypt::DhExchange(std::string(8, '\0')), "Can't be 0");
  EXPECT_EQ(Crypt::DhExchange("1234567"), "");
  EXPECT_EQ(Crypt::DhExchange("123456789"), "");
  EXPECT_EQ(Crypt::DhExchange(""), "");
}

TEST(Dh, BothSidesReachTheSameSecret) {
  for (int i = 0; i < 100; ++i) {
    const std::string client = Crypt::RandomKey();
    const std::string server = Crypt::RandomKey();
    // Both orders give 5 to the power client * server modulo P, so the sides agree though each
    // uses only its own key and the other's public value.
    const std::string secret = Crypt::DhSecret(Crypt::DhExchange(server), client);
    ASSERT_EQ(secret.size(), 8u);
    ASSERT_EQ(secret, Crypt::DhSecret(Crypt::DhExchange(client), server));
  }
}

TEST(Dh, SecretRefusalsAndTheUnreducedBase) {
  const std::string key = Crypt::push64(12345);
  EXPECT_EQ(Crypt::DhSecret(std::string(8, '\0'), key), "");
  EXPECT_EQ(Crypt::DhSecret(key, std::string(8, '\0')), "");
  EXPECT_EQ(Crypt::DhSecret("error", key), "");  // what a failed Base64Decode hands over
  EXPECT_EQ(Crypt::DhSecret(key, "1234567"), "");
  // The base follows the powmodp rule: P survives the power 1, vanishes at the power 3, and kMax
  // counts as 58.
  EXPECT_EQ(Crypt::DhSecret(Crypt::push64(P), Crypt::push64(1)), Crypt::push64(P));
  EXPECT_EQ(Crypt::DhSecret(Crypt::push64(P), Crypt::push64(3)), Crypt::push64(0));
  EXPECT_EQ(Crypt::DhSecret(Crypt::push64(kMax), Crypt::push64(1)), Crypt::push64(58));
}

TEST(Packing, Push64AndRead64AreLittleEndian) {
  EXPECT_EQ(testing::Hex(Crypt::push64(0x0102030405060708ull)), "0807060504030201");
  // The 7s are markers: a refused read, here for a 7-byte first input, must leave both outputs as
  // they were.
  std::array<std::uint64_t, 2> xx{7, 7};
  std::array<std::uint64_t, 2> yy{7, 7};
  EXPECT_FALSE(Crypt::read64("1234567", "12345678", xx, yy));
  EXPECT_EQ(xx, (std::array<std::uint64_t, 2>{7, 7}));
  EXPECT_EQ(yy, (std::array<std::uint64_t, 2>{7, 7}));
  // Each 8-byte input splits into two 32-bit words, low word first, so 01 02 03 04 becomes
  // 0x04030201. The final 80 checks that a set top bit does not spread into the upper half of the
  // 64-bit slot.
  ASSERT_TRUE(Crypt::read64(testing::Unhex("0102030405060708"), testing::Unhex("ffffffff00000080"), xx, yy));
  EXPECT_EQ(xx, (std::array<std::uint64_t, 2>{0x04030201, 0x08070605}));
  EXPECT_EQ(yy, (std::array<std::uint64_t, 2>{0xffffffff, 0x80000000}));
}

}  // namespace
}  // namespace net

// The product modulo P with one 64x64->128 multiplication and a reduction that uses 2^64 = 59 (mod P),
// instead of up to 64 doubling steps. For a <= P both give the exact modular product; the few bases
// above P go through the literal product, whose result there is not a modular product but is what
// the servers compute.
#include "net/crypt/crypt.h"
#include "net/crypt/modp_literal.h"

namespace net {

namespace {

constexpr std::uint64_t kP = Crypt::P;
// 2^64 mod P.
constexpr std::uint64_t kFold = 59;

inline std::uint64_t ReduceProduct(unsigned __int128 x) {
  // x = hi * 2^64 + lo = hi * 59 + lo (mod P); hi * 59 < 2^70, so one more fold leaves a carry of at
  // most one.
  const auto folded = static_cast<unsigned __int128>(static_cast<std::uint64_t>(x >> 64)) * kFold +
                      static_cast<std::uint64_t>(x);
  const auto hi = static_cast<std::uint64_t>(folded >> 64);  // below 64
  const auto lo = static_cast<std::uint64_t>(folded);
  std::uint64_t s = lo + hi * kFold;
  if (s < lo) s += kFold;  // the wrap dropped 2^64; s is tiny now, so this cannot wrap again
  if (s >= kP) s -= kP;
  return s;
}

inline std::uint64_t MulModPFast(std::uint64_t a, std::uint64_t b) {
  return ReduceProduct(static_cast<unsigned __int128>(a) * b);
}

// The product by a base below 2^58 (the generator G among them): the high half of t * a is below a, so
// one fold brings it below 2^64 plus one wrap, a multiplication shorter than the general reduction.
constexpr std::uint64_t kSmallBase = std::uint64_t{1} << 58;

inline std::uint64_t MulModPSmall(std::uint64_t t, std::uint64_t a) {
  const auto x = static_cast<unsigned __int128>(t) * a;
  const auto lo = static_cast<std::uint64_t>(x);
  std::uint64_t s = lo + static_cast<std::uint64_t>(x >> 64) * kFold;  // hi * 59 < 2^64
  if (s < lo) s += kFold;  // the wrap dropped 2^64; s is below 59 * 2^58 - 2^64 + 59 now, no second wrap
  if (s >= kP) s -= kP;
  return s;
}

template <std::uint64_t (*MulByBase)(std::uint64_t, std::uint64_t)>
std::uint64_t PowerBits(std::uint64_t a, std::uint64_t b) {
  std::uint64_t t = a;
  for (int bit = 62 - __builtin_clzll(b); bit >= 0; --bit) {
    t = MulModPFast(t, t);
    if ((b >> bit) & 1) t = MulByBase(t, a);
  }
  return t;
}

}  // namespace

std::uint64_t Crypt::mulModP(std::uint64_t a, std::uint64_t b) {
  if (a > kP) [[unlikely]]
    return MulModPLiteral(a, b);
  return MulModPFast(a, b);
}

std::uint64_t Crypt::powModP(std::uint64_t a, std::uint64_t b) {
  if (b == 0) return 1;
  if (b == 1) return a;
  if (a > kP) [[unlikely]]
    return PowModPLiteral(a, b);
  // Left to right over the exponent bits: the same squarings and products, in the same order, as the
  // recursion of PowModPLiteral, so the result is the same for every a <= P.
  return a < kSmallBase ? PowerBits<MulModPSmall>(a, b) : PowerBits<MulModPFast>(a, b);
}

std::uint64_t Crypt::powmodp(std::uint64_t a, std::uint64_t b) {
  if (a > kP) a %= kP;
  return powModP(a, b);
}

}  // namespace net

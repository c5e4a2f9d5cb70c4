/*
 * Multiplies by doubling a and adding it in at each set bit of b, all within 64 bits; the power
 * squares its way up on top of that product.
 */
#include "net/crypt/modp_literal.h"

#include "net/crypt/crypt.h"

namespace net {

std::uint64_t MulModPLiteral(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t P = Crypt::P;
  std::uint64_t m = 0;
  while (b != 0) {
    if (b & 1) {
      // For a up to P, comparing m with P - a first keeps m + a from overflowing.
      const std::uint64_t t = P - a;
      if (m >= t) {
        m -= t;
      } else {
        m += a;
      }
    }
    if (a >= P - a) {
      a = a * 2 - P;
    } else {
      a = a * 2;
    }
    b >>= 1;
  }
  return m;
}

std::uint64_t PowModPLiteral(std::uint64_t a, std::uint64_t b) {
  if (b == 0) return 1;
  if (b == 1) return a;
  std::uint64_t t = PowModPLiteral(a, b >> 1);
  t = MulModPLiteral(t, t);
  if (b & 1) t = MulModPLiteral(t, a);
  return t;
}

}  // namespace net

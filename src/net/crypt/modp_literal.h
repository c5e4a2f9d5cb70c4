#pragma once
// The doubling-and-adding product and the recursive power exactly as the servers compute them, with
// no wider integer type. Crypt::mulModP and Crypt::powModP are faster forms that must agree with these
// for every input; the tests and the benchmark use these as the reference.

#include <cstdint>

namespace net {

// For a below P this is a * b mod P. For a above P the subtraction test misfires and the result is
// not the modular product; it is still what a server computing this way gets.
std::uint64_t MulModPLiteral(std::uint64_t a, std::uint64_t b);

// One recursion per exponent bit over MulModPLiteral; b = 1 returns a unchanged, b = 0 gives 1
// (the recursion would never end on it).
std::uint64_t PowModPLiteral(std::uint64_t a, std::uint64_t b);

}  // namespace net

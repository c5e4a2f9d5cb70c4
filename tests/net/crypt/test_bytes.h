/*
 * Turns byte strings into lowercase hexadecimal and back, draws repeatable bytes from the caller's
 * generator, and exposes a string's bytes as unsigned without copying, so that pointer is valid
 * only while the string's storage is.
 */
#pragma once
// Small helpers for the crypto tests: hexadecimal texts and reproducible random byte texts.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace net::testing {

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

inline std::string Unhex(std::string_view hex) {
  std::string out;
  // An odd last digit is dropped: "abc" gives the single byte 0xab.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

inline std::string RandomBytes(std::mt19937_64& rng, std::size_t n) {
  std::string out(n, '\0');
  for (char& c : out)
    c = static_cast<char>(rng());
  return out;
}

inline const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace net::testing

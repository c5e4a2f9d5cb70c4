#pragma once
// Login cryptography shared with the login and game servers. The servers compute the same functions,
// so every result here is reproduced bit for bit, odd corners included; change nothing without
// checking it against a server.
//
// A byte text is a std::string whose chars each hold one byte value (0 to 255); functions that
// combine characters into integers read them as unsigned bytes. Nothing here converts to or from
// UTF-8. Every operation is class-wide, keeps no state besides constant tables and may run on any
// thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace net {

class Crypt {
 public:
  Crypt() = delete;

  // 2^64 - 59, the largest prime below 2^64.
  static constexpr std::uint64_t P = 0xFFFFFFFFFFFFFFC5ull;
  static constexpr std::int32_t G = 5;
  // Size of the fixed frame of ToHex.
  static constexpr std::int32_t SMALL_CHUNK = 256;
  // Per-step constants and left-rotation amounts of the MD5 compression function (RFC 1321).
  static const std::array<std::uint32_t, 64> k;
  static const std::array<std::int32_t, 64> r;

  using Subkeys = std::array<std::uint32_t, 32>;

  // --- Characters (crypt.cpp) ---
  // The code of character i of s; 0 past the end.
  static std::uint8_t GetByte(std::string_view s, std::size_t i);
  // Big-endian word from characters i to i+3; characters past the end read as 0.
  static std::uint32_t GetUint32(std::string_view b, std::size_t i);
  static std::uint32_t GetUint32Ex(std::string_view b, std::size_t i);
  // Writes the word's bytes at i, most significant first; bytes that would fall past the end are
  // not written.
  static void PutUint32(std::uint32_t n, std::span<std::uint8_t> b, std::size_t i);
  static void PutUint32Ex(std::uint32_t n, std::span<std::uint8_t> b, std::size_t i);
  // Lowercase hexadecimal digits in a frame of SMALL_CHUNK characters padded with '\0'. A text longer
  // than SMALL_CHUNK / 2 characters keeps all of its digits and gets no padding.
  static std::string ToHex(std::string_view text);

  // --- Base64 (base64.cpp) ---
  // 0 to 63 for a symbol, -2 for '=', -1 for a character the decoder skips.
  static int b64index(std::uint32_t c);
  // The decoded byte text, or the five letters "error" for a malformed text.
  static std::string Base64Decode(std::string_view text);
  static std::string Base64Encode(std::string_view text);

  // --- Arithmetic modulo P and the key exchange (modp.cpp, dh.cpp) ---
  // a * b mod P for a <= P; other values of a give what the servers' doubling-and-adding product
  // gives (see modp_literal.h).
  static std::uint64_t mulModP(std::uint64_t a, std::uint64_t b);
  // a^b mod P through mulModP, except that b = 1 returns a unchanged. b = 0 gives 1.
  static std::uint64_t powModP(std::uint64_t a, std::uint64_t b);
  // powModP after reducing a base above P; a base equal to P stays as it is.
  static std::uint64_t powmodp(std::uint64_t a, std::uint64_t b);
  // Eight characters, least significant byte first.
  static std::string push64(std::uint64_t r);
  // Two 32-bit little-endian words per 8-character text; false and nothing written unless both
  // texts have exactly 8 characters.
  static bool read64(std::string_view x, std::string_view y, std::array<std::uint64_t, 2>& xx,
                     std::array<std::uint64_t, 2>& yy);
  // A fresh private key: no byte is 255, and the eight bytes never xor to 0 (so it is never the
  // all-zero key).
  static std::string RandomKey();
  // The same rule over a caller's byte source (each call yields one byte value, 0 to 255).
  static std::string RandomKey(const std::function<std::uint8_t()>& nextByte);
  // G^x mod P for an 8-character private key; "" for another length, "Can't be 0" for the zero key.
  static std::string DhExchange(std::string_view x);
  // y-th power of the peer's public value x; "" when either is malformed or zero.
  static std::string DhSecret(std::string_view x, std::string_view y);

  // --- Keyed digest and text hash (digest.cpp) ---
  static std::uint32_t LEFTROTATE(std::uint32_t x, int c);
  // The 64 steps of the MD5 compression function over one block, from the standard initial state,
  // without adding that state back.
  static void digestMd5(const std::array<std::uint32_t, 16>& w, std::array<std::uint32_t, 4>& result);
  static std::string pushqword(const std::array<std::uint32_t, 2>& result);
  static void hmac(const std::array<std::uint64_t, 2>& x, const std::array<std::uint64_t, 2>& y,
                   std::array<std::uint32_t, 2>& result);
  // The system's own 64-bit keyed digest (not RFC 2104) of message x under key y; malformed input
  // digests zero words.
  static std::string Hmac64(std::string_view x, std::string_view y);
  // Hashes the first sz characters of str (at most all of them) into key.
  static void Hash(std::string_view str, std::size_t sz, std::array<std::uint8_t, 8>& key);
  static std::string hashKey(std::string_view key);

  // --- DES (des.cpp) ---
  // FIPS 46-3 key schedule of an 8-character key, in the layout desRound expects.
  static void DesMainKs(Subkeys& SK, std::string_view key);
  // Leaves SK as the caller cleared it unless the key has exactly 8 characters.
  static void desKey(std::string_view key, Subkeys& SK);
  static void desIP(std::uint32_t& X, std::uint32_t& Y);
  static void desFP(std::uint32_t& X, std::uint32_t& Y);
  // One Feistel step: Y ^= f(X, SK[index], SK[index + 1]); index advances by 2.
  static void desRound(std::uint32_t& X, std::uint32_t& Y, const Subkeys& SK, std::size_t& index);
  // Encrypts the 8 bytes at input[inputStart] into output[outputStart]; writes nothing when either
  // block would reach past its array.
  static void desCrypt(const Subkeys& SK, std::span<const std::uint8_t> input, std::size_t inputStart,
                       std::span<std::uint8_t> output, std::size_t outputStart);
  // DES-ECB of the text followed by the end marker 0x80 and zero bytes up to a whole block.
  static std::string Desencode(std::string_view key, std::string_view text);
};

}  // namespace net

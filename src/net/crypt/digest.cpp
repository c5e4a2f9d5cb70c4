// The 64-bit keyed digest on the MD5 compression function, and the 8-byte text hash.
#include <bit>

#include "net/crypt/crypt.h"

namespace net {

const std::array<std::uint32_t, 64> Crypt::k = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts by step of digestMd5, one row for each 16 steps; step 17, for example, rotates
// by r[17] = 9.
const std::array<std::int32_t, 64> Crypt::r = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,  //
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,  //
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,  //
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

std::uint32_t Crypt::LEFTROTATE(std::uint32_t x, int c) {
  return std::rotl(x, c % 32);
}

// Runs the 64 steps over one ready block of 16 words, adding no padding or length, so the result
// differs from what an MD5 library gives for the same bytes.
void Crypt::digestMd5(const std::array<std::uint32_t, 16>& w, std::array<std::uint32_t, 4>& result) {
  std::uint32_t a = 0x67452301;
  std::uint32_t b = 0xefcdab89;
  std::uint32_t c = 0x98badcfe;
  std::uint32_t d = 0x10325476;
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // Each group of 16 steps reads every word once, in its own order: here i = 16, 17, 18 give
      // words 1, 6, 11.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // f was computed from the old b, c and d, so it must precede this shift. b changes only after
    // c has taken its old value, and a receives the saved d.
    const std::uint32_t temp = d;
    d = c;
    c = b;
    b = b + LEFTROTATE(a + f + k[i] + w[g], r[i]);
    a = temp;
  }
  // No feed-forward of the initial state: the servers digest exactly these four words.
  result = {a, b, c, d};
}

// Writes each word least significant byte first: 0x11223344 becomes 44 33 22 11.
std::string Crypt::pushqword(const std::array<std::uint32_t, 2>& result) {
  std::string out(8, '\0');
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<char>(result[0] >> (8 * i));
    out[4 + i] = static_cast<char>(result[1] >> (8 * i));
  }
  return out;
}

// Fills the block with the same four words four times, x[1], x[0], y[1], y[0], and digests it
// once; there is no inner and outer pass as in standard HMAC. The four digest words are then
// folded into two by xor, the last pair first.
void Crypt::hmac(const std::array<std::uint64_t, 2>& x, const std::array<std::uint64_t, 2>& y,
                 std::array<std::uint32_t, 2>& result) {
  std::array<std::uint32_t, 16> w;
  for (int i = 0; i < 16; i += 4) {
    w[i] = static_cast<std::uint32_t>(x[1]);
    w[i + 1] = static_cast<std::uint32_t>(x[0]);
    w[i + 2] = static_cast<std::uint32_t>(y[1]);
    w[i + 3] = static_cast<std::uint32_t>(y[0]);
  }
  std::array<std::uint32_t, 4> digest;
  digestMd5(w, digest);
  result = {digest[2] ^ digest[3], digest[0] ^ digest[1]};
}

// If either text is not 8 bytes long, read64 leaves both pairs untouched, so the zero
// initialisation here decides the digest.
std::string Crypt::Hmac64(std::string_view x, std::string_view y) {
  std::array<std::uint64_t, 2> xx{};
  std::array<std::uint64_t, 2> yy{};
  read64(x, y, xx, yy);  // a malformed pair leaves the words zero, and the servers digest those
  std::array<std::uint32_t, 2> result;
  hmac(xx, yy, result);
  return pushqword(result);
}

void Crypt::Hash(std::string_view str, std::size_t sz, std::array<std::uint8_t, 8>& key) {
  std::uint32_t h1 = 5381;
  std::uint32_t h2 = 1315423911;
  if (sz > str.size()) sz = str.size();
  for (std::size_t i = 0; i < sz; ++i) {
    // Without the cast, a signed char above 127 would sign-extend and change both hashes.
    const auto c = static_cast<std::uint8_t>(str[i]);
    // For the single byte 'a' (97), h1 becomes 5381 * 33 + 97 = 177670 = 0x0002B606, stored below
    // as 06 b6 02 00. Both hashes wrap modulo 2^32.
    h1 = h1 * 33 + c;
    h2 ^= (h2 >> 2) + (h2 << 5) + c;
  }
  for (int i = 0; i < 4; ++i) {
    key[i] = static_cast<std::uint8_t>(h1 >> (8 * i));
    key[4 + i] = static_cast<std::uint8_t>(h2 >> (8 * i));
  }
}

std::string Crypt::hashKey(std::string_view key) {
  // Needs no initial value, since Hash writes all eight bytes even for an empty key.
  std::array<std::uint8_t, 8> out;
  Hash(key, key.size(), out);
  return std::string(out.begin(), out.end());
}

}  // namespace net

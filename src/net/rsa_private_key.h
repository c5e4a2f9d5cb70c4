#pragma once
// The account client's RSA private key: our own reader of the PKCS#1 RSAPrivateKey structure (DER, as
// the Base64 body of a PEM block), and RSAES-PKCS1-v1_5 decryption (RFC 8017) through OpenSSL with the
// values it read.
//
// The reader drops the leading zero bytes of every INTEGER, so a value whose top byte happens to be
// zero (a private exponent or CRT value shorter than its usual length, about one key in a hundred)
// arrives shorter than the modulus or the primes; the values go to OpenSSL as numbers, never as blocks
// of a fixed length, so such keys work like any other.
//
// Key material is never logged; the reader's buffers are wiped when they are released.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct evp_pkey_st;  // OpenSSL's EVP_PKEY

namespace net {

// Bytes of a key, wiped when released.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  SecretBytes(SecretBytes&&) noexcept = default;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes();

  std::span<const std::uint8_t> Span() const { return bytes_; }
  std::size_t Size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A cursor over DER bytes; every read is bounded by the end.
class DerReader {
 public:
  explicit DerReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<std::uint8_t> ReadByte();
  std::optional<std::uint8_t> PeekByte() const;
  // The next n bytes, or none (nothing consumed) when fewer are left.
  std::optional<std::span<const std::uint8_t>> Read(std::size_t n);
  std::size_t Remaining() const { return bytes_.size() - position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Length of the next DER INTEGER's value, with the reader left at its first non-zero byte: 0 when the
// tag is not 0x02 or the bytes end. A length byte 0x81 is followed by one length byte, 0x82 by two
// (big-endian); any other length byte is the length itself. Leading zero bytes of the value are consumed
// and not counted.
std::size_t GetIntegerSize(DerReader& binr);

// The eight INTEGERs of an RSAPrivateKey, big-endian without leading zero bytes.
struct RsaPrivateKeyValues {
  SecretBytes modulus;
  SecretBytes publicExponent;
  SecretBytes privateExponent;
  SecretBytes prime1;
  SecretBytes prime2;
  SecretBytes exponent1;
  SecretBytes exponent2;
  SecretBytes coefficient;
};

// Reads an RSAPrivateKey: a SEQUENCE whose length is in long form with one or two length bytes (30 81 or
// 30 82), the version encoded exactly as 02 01 00, then modulus, public exponent, private exponent,
// prime 1, prime 2, exponent 1, exponent 2 and coefficient, none of them empty. None on anything else.
std::optional<RsaPrivateKeyValues> ReadRsaPrivateKey(std::span<const std::uint8_t> der);

class RsaPrivateKey {
 public:
  RsaPrivateKey(RsaPrivateKey&&) noexcept = default;
  RsaPrivateKey& operator=(RsaPrivateKey&&) noexcept = default;
  ~RsaPrivateKey();

  // The key of the values, or none (with a log line naming no value) when OpenSSL refuses them.
  static std::optional<RsaPrivateKey> FromValues(const RsaPrivateKeyValues& values);

  // Size of one ciphertext block: the modulus in bytes (128 for a 1024-bit key).
  std::size_t BlockSize() const;
  // RSAES-PKCS1-v1_5 decryption of one block; none when it is not one block or its padding is wrong.
  std::optional<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> block) const;

 private:
  struct Free {
    void operator()(evp_pkey_st* key) const;
  };
  explicit RsaPrivateKey(evp_pkey_st* key) : key_(key) {}
  std::unique_ptr<evp_pkey_st, Free> key_;
};

// The key of a PEM text (its marker lines and line breaks ignored) or of its bare Base64 body: Base64,
// then ReadRsaPrivateKey, then OpenSSL. None, with a log line, at any failure.
std::optional<RsaPrivateKey> DecodeRSAPrivateKey(std::string_view priKey);

// The Base64 body of a PEM text: every line that is not a marker line ("-----..."), joined.
std::string PemBody(std::string_view pem);

}  // namespace net

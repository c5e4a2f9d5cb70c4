/*
 * Turns the text of an RSA private key into an OpenSSL key and decrypts single blocks with it.
 * DecodeRSAPrivateKey drives the path: PemBody strips the marker lines, Base64 gives DER bytes,
 * ReadRsaPrivateKey cuts these into eight integers, and FromValues builds the key from them.
 * Failures travel as empty optionals, and a step runs only when the one before it gave a result.
 * The raw integers live in SecretBytes, which has a single owner and wipes its buffer.
 */
#include "net/rsa_private_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/rsa.h>

#include "engine/log.h"
#include "net/crypt/crypt.h"

namespace net {
namespace {

void Wipe(std::vector<std::uint8_t>& bytes) {
  // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is about to
  // be freed.
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

// Owning OpenSSL handles, released (private numbers wiped) on every path.
struct BnFree {
  void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct ParamBuildFree {
  void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

}  // namespace

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    // The old bytes must be wiped before the move, since the vector's own assignment would free
    // them with their contents intact. The self-assignment test keeps this wipe from destroying
    // the value being moved.
    Wipe(bytes_);
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

SecretBytes::~SecretBytes() {
  Wipe(bytes_);
}

std::optional<std::uint8_t> DerReader::ReadByte() {
  if (position_ >= bytes_.size()) return std::nullopt;
  return bytes_[position_++];
}

std::optional<std::uint8_t> DerReader::PeekByte() const {
  if (position_ >= bytes_.size()) return std::nullopt;
  return bytes_[position_];
}

std::optional<std::span<const std::uint8_t>> DerReader::Read(std::size_t n) {
  // Comparing with Remaining() avoids the sum position_ + n, which could wrap for a huge n and
  // pass the test.
  if (n > Remaining()) return std::nullopt;
  auto part = bytes_.subspan(position_, n);
  position_ += n;
  // The span points into the caller's bytes and is valid only as long as they are.
  return part;
}

std::size_t GetIntegerSize(DerReader& binr) {
  auto tag = binr.ReadByte();
  if (!tag || *tag != 0x02) return 0;
  auto first = binr.ReadByte();
  if (!first) return 0;
  std::size_t count = *first;
  if (*first == 0x81) {
    auto one = binr.ReadByte();
    if (!one) return 0;
    count = *one;
  } else if (*first == 0x82) {
    auto high = binr.ReadByte();
    auto low = binr.ReadByte();
    if (!high || !low) return 0;
    // The high byte comes first: 82 01 01 gives (1 << 8) | 1 = 257. If the value then starts with
    // one zero byte, as DER adds when the top bit of a positive number is set, the loop below
    // leaves 256.
    count = (std::size_t{*high} << 8) | *low;
  }
  // Only the value's own bytes: an all-zero value must not run into the next element.
  while (count > 0 && binr.PeekByte() == std::uint8_t{0}) {
    binr.ReadByte();
    --count;
  }
  // The value itself is still unread, so the caller must read exactly this many bytes before
  // asking for the next integer. An all-zero value also ends as 0, which ReadRsaPrivateKey treats
  // as a failure.
  return count;
}

std::optional<RsaPrivateKeyValues> ReadRsaPrivateKey(std::span<const std::uint8_t> der) {
  DerReader binr(der);
  auto sequence = binr.ReadByte();
  auto lengthForm = binr.ReadByte();
  if (sequence != std::uint8_t{0x30} || !lengthForm) return std::nullopt;
  if (*lengthForm == 0x81) {
    // The length bytes are stepped over and not used; the reads that follow are bounded by the end
    // of the span.
    if (!binr.Read(1)) return std::nullopt;
  } else if (*lengthForm == 0x82) {
    if (!binr.Read(2)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  auto version = binr.Read(3);
  if (!version || (*version)[0] != 0x02 || (*version)[1] != 0x01 || (*version)[2] != 0x00)
    return std::nullopt;

  RsaPrivateKeyValues values;
  // The list follows the order of the integers in the structure, because each pass reads the next
  // one; reordering it would put values in the wrong fields without an error here.
  for (SecretBytes* field : {&values.modulus, &values.publicExponent, &values.privateExponent, &values.prime1,
                             &values.prime2, &values.exponent1, &values.exponent2, &values.coefficient}) {
    const std::size_t size = GetIntegerSize(binr);
    if (size == 0) return std::nullopt;
    auto bytes = binr.Read(size);
    if (!bytes) return std::nullopt;
    *field = SecretBytes(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  }
  return values;
}

void RsaPrivateKey::Free::operator()(evp_pkey_st* key) const {
  EVP_PKEY_free(key);
}

RsaPrivateKey::~RsaPrivateKey() = default;

std::optional<RsaPrivateKey> RsaPrivateKey::FromValues(const RsaPrivateKeyValues& values) {
  auto number = [](const SecretBytes& bytes) {
    // BN_bin2bn reads the bytes as one big-endian number, so 01 00 01 becomes 65537 and dropped
    // leading zeros do not change the value.
    return Bn(BN_bin2bn(bytes.Span().data(), static_cast<int>(bytes.Size()), nullptr));
  };
  const Bn n = number(values.modulus), e = number(values.publicExponent), d = number(values.privateExponent),
           p = number(values.prime1), q = number(values.prime2), dp = number(values.exponent1),
           dq = number(values.exponent2), qinv = number(values.coefficient);
  // The builder keeps pointers to the pushed numbers until OSSL_PARAM_BLD_to_param runs, so the Bn
  // handles above have to outlive that call.
  std::unique_ptr<OSSL_PARAM_BLD, ParamBuildFree> build(OSSL_PARAM_BLD_new());
  bool ok = n && e && d && p && q && dp && dq && qinv && build;
  if (ok) {
    ok = OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_D, d.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get()) &&
         OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get());
  }
  // An earlier failure leaves params null, which leaves context null too, so every failure ends in
  // the one error branch below.
  std::unique_ptr<OSSL_PARAM, ParamFree> params(ok ? OSSL_PARAM_BLD_to_param(build.get()) : nullptr);
  PkeyCtx context(params ? EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr) : nullptr);
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, params.get()) <= 0 || !key) {
    engine::log::Error("RSA private key: the values do not make a key");
    return std::nullopt;
  }
  // The new object takes ownership of key and frees it through its deleter.
  return RsaPrivateKey(key);
}

std::size_t RsaPrivateKey::BlockSize() const {
  const int size = EVP_PKEY_get_size(key_.get());
  // OpenSSL reports failure as zero or less; returning 0 keeps a negative number from turning into
  // a huge size_t.
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

std::optional<std::vector<std::uint8_t>> RsaPrivateKey::Decrypt(std::span<const std::uint8_t> block) const {
  if (block.size() != BlockSize()) return std::nullopt;
  PkeyCtx context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
  if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0) {
    return std::nullopt;
  }
  std::size_t size = 0;
  // With a null output this call only reports how much room the result may need. The second call
  // writes the plaintext and sets size to its real length, hence the resize: a 128-byte block
  // carries at most 117 bytes, as the padding takes at least 11.
  if (EVP_PKEY_decrypt(context.get(), nullptr, &size, block.data(), block.size()) <= 0) return std::nullopt;
  std::vector<std::uint8_t> plain(size);
  if (EVP_PKEY_decrypt(context.get(), plain.data(), &size, block.data(), block.size()) <= 0)
    return std::nullopt;
  plain.resize(size);
  return plain;
}

std::string PemBody(std::string_view pem) {
  std::string body;
  std::size_t start = 0;
  while (start < pem.size()) {
    std::size_t end = pem.find('\n', start);
    if (end == std::string_view::npos) end = pem.size();
    std::string_view line = pem.substr(start, end - start);
    // Taking substr of a line shorter than five characters is allowed and gives the whole line, so
    // short and empty lines need no test of their own.
    if (line.substr(0, 5) != "-----") body.append(line);
    // When the last line has no newline, end is pem.size(), so start passes the end and the loop
    // stops.
    start = end + 1;
  }
  return body;
}

std::optional<RsaPrivateKey> DecodeRSAPrivateKey(std::string_view priKey) {
  // Line breaks (and a CR of each) are no Base64; the decoder only skips them inside a group.
  std::string base64;
  for (char c : PemBody(priKey))
    if (c != '\r' && c != ' ' && c != '\t') base64.push_back(c);
  std::string decoded = Crypt::Base64Decode(base64);
  // The text holds the same key as the bytes, and a string does not clear its memory when freed,
  // so each buffer is wiped once the next form has been made.
  OPENSSL_cleanse(base64.data(), base64.size());
  std::vector<std::uint8_t> der(decoded.begin(), decoded.end());
  OPENSSL_cleanse(decoded.data(), decoded.size());
  SecretBytes derBytes(std::move(der));
  auto values = ReadRsaPrivateKey(derBytes.Span());
  if (!values) {
    engine::log::Error("RSA private key: not a PKCS#1 RSAPrivateKey (BEGIN RSA PRIVATE KEY)");
    return std::nullopt;
  }
  return RsaPrivateKey::FromValues(*values);
}

}  // namespace net

// Our PKCS#1 reader and the decryption with its values, against keys OpenSSL made. Keys whose private
// exponent or CRT values have a zero top byte (the reader drops it, so they arrive shorter than usual)
// are constructed on purpose: from one prime pair, public exponents are tried until each such shape
// turns up.

#include "net/rsa_private_key.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

#include "engine/log.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// BN_clear_free wipes the number before releasing it, and accepts null.
struct BnFree {
  void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

Bn NewBn() {
  return Bn(BN_new());
}

// The eight numbers of a key, in the order of RSAPrivateKey.
struct Numbers {
  // WithExponent fills these by position, so reordering them would silently put the primes into
  // other members.
  Bn n, e, d, p, q, dp, dq, qinv;
};

// Hands OpenSSL all eight numbers instead of letting it generate a key, so the key keeps exactly
// the short values under test. Any failure shows up as an empty result, which the caller has to
// check.
Pkey KeyOf(const Numbers& k) {
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, k.n.get());
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, k.e.get());
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_D, k.d.get());
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR1, k.p.get());
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR2, k.q.get());
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT1, k.dp.get());
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT2, k.dq.get());
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, k.qinv.get());
  // The builder keeps only pointers to the pushed numbers until this call, so k has to stay alive
  // up to here.
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_fromdata_init(context);
  EVP_PKEY_fromdata(context, &key, EVP_PKEY_KEYPAIR, params);
  EVP_PKEY_CTX_free(context);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  return Pkey(key);
}

std::string Pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // The traditional writer produces the PKCS#1 form that our reader expects; the null cipher
  // leaves it unencrypted.
  PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // The data pointer leads into the BIO's own buffer, so the text is copied before the BIO is
  // freed.
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

Bytes Encrypt(EVP_PKEY* key, std::string_view plain) {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  EVP_PKEY_encrypt_init(context);
  EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
  std::size_t size = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
  // With no output buffer this call only asks for the largest size, 128 bytes for a 1024-bit key;
  // the second call encrypts and sets the size really written.
  EVP_PKEY_encrypt(context, nullptr, &size, in, plain.size());
  Bytes out(size);
  EVP_PKEY_encrypt(context, out.data(), &size, in, plain.size());
  out.resize(size);
  EVP_PKEY_CTX_free(context);
  return out;
}

// Every key of one prime pair with public exponent e, or none when e has no inverse.
std::optional<Numbers> WithExponent(const BIGNUM* p, const BIGNUM* q, BN_ULONG e, BN_CTX* ctx) {
  Numbers k{NewBn(), NewBn(), NewBn(), Bn(BN_dup(p)), Bn(BN_dup(q)), NewBn(), NewBn(), NewBn()};
  Bn p1 = NewBn(), q1 = NewBn(), phi = NewBn();
  BN_mul(k.n.get(), p, q, ctx);
  BN_set_word(k.e.get(), e);
  BN_sub(p1.get(), p, BN_value_one());
  BN_sub(q1.get(), q, BN_value_one());
  BN_mul(phi.get(), p1.get(), q1.get(), ctx);
  // The inverse exists only when e shares no factor with (p-1)(q-1). With p = 11, q = 5 that
  // product is 40: e = 3 gives d = 27, since 3 * 27 = 81 = 2 * 40 + 1, while e = 5 gives none.
  if (!BN_mod_inverse(k.d.get(), k.e.get(), phi.get(), ctx)) return std::nullopt;
  // In the same small example, 27 mod 10 gives dp = 7 and 27 mod 4 gives dq = 3.
  BN_mod(k.dp.get(), k.d.get(), p1.get(), ctx);
  BN_mod(k.dq.get(), k.d.get(), q1.get(), ctx);
  // The coefficient is the inverse of q modulo p, so exchanging the primes changes it. For 11 and
  // 5 it is 9, since 5 * 9 = 45 = 4 * 11 + 1.
  if (!BN_mod_inverse(k.qinv.get(), q, p, ctx)) return std::nullopt;
  return k;
}

// Checks one key end to end: our reader drops exactly the leading zero bytes, and what it read decrypts.
void CheckKey(EVP_PKEY* key, const Numbers& k, const std::string& what) {
  SCOPED_TRACE(what);
  const std::string pem = Pem(key);
  // A failed ASSERT leaves only this function; the calling test goes on with its next key.
  ASSERT_NE(pem.find("BEGIN RSA PRIVATE KEY"), std::string::npos);
  const std::string body = net::PemBody(pem);
  std::vector<std::uint8_t> der;
  {
    BIO* b64 = BIO_new(BIO_f_base64());
    BIO* mem = BIO_new_mem_buf(body.data(), static_cast<int>(body.size()));
    // The flag makes the filter take the text as a single line, so this step relies on PemBody
    // having removed the line breaks.
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    BIO_push(b64, mem);
    std::uint8_t chunk[512];
    int got = 0;
    while ((got = BIO_read(b64, chunk, sizeof chunk)) > 0)
      der.insert(der.end(), chunk, chunk + got);
    // Frees the whole chain, so mem must not be freed separately.
    BIO_free_all(b64);
  }
  auto values = net::ReadRsaPrivateKey(der);
  ASSERT_TRUE(values);
  const std::vector<std::pair<const net::SecretBytes*, const BIGNUM*>> pairs = {
      {&values->modulus, k.n.get()},         {&values->publicExponent, k.e.get()},
      {&values->privateExponent, k.d.get()}, {&values->prime1, k.p.get()},
      {&values->prime2, k.q.get()},          {&values->exponent1, k.dp.get()},
      {&values->exponent2, k.dq.get()},      {&values->coefficient, k.qinv.get()},
  };
  for (const auto& [read, number] : pairs) {
    // BN_num_bytes counts no leading zeros, while DER puts a zero byte before a number whose top
    // bit is set. A 1024-bit modulus is therefore stored in 129 bytes but has to be read back as
    // 128.
    Bytes expected(static_cast<std::size_t>(BN_num_bytes(number)));
    BN_bn2bin(number, expected.data());
    EXPECT_EQ(Bytes(read->Span().begin(), read->Span().end()), expected);
  }
  auto ours = net::DecodeRSAPrivateKey(pem);
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->BlockSize(), 128u);
  // The longest text one block can carry: 128 bytes less the 11 that PKCS#1 v1.5 padding needs at
  // least.
  const std::string plain(117, 'v');
  auto decrypted = ours->Decrypt(Encrypt(key, plain));
  ASSERT_TRUE(decrypted);
  EXPECT_EQ(std::string(decrypted->begin(), decrypted->end()), plain);
}

TEST(RsaPrivateKeyTest, KeysWithShortPrivateValuesDecryptLikeAnyOther) {
  BN_CTX* ctx = BN_CTX_new();
  Bn p = NewBn(), q = NewBn();
  ASSERT_TRUE(BN_generate_prime_ex(p.get(), 512, 0, nullptr, nullptr, nullptr));
  ASSERT_TRUE(BN_generate_prime_ex(q.get(), 512, 0, nullptr, nullptr, nullptr));
  if (BN_cmp(p.get(), q.get()) < 0) std::swap(p, q);
  // The usual shape first, then a key for each value that can come out short.
  bool usual = false, shortD = false, shortDp = false, shortDq = false;
  // Even exponents are left out because (p-1)(q-1) is even and they could have no inverse. A given
  // value lacks its top byte for roughly one exponent in a few hundred, so 40000 candidates leave
  // ample room.
  for (BN_ULONG e = 65537; e < 65537 + 2 * 40000 && !(usual && shortD && shortDp && shortDq); e += 2) {
    auto k = WithExponent(p.get(), q.get(), e, ctx);
    if (!k) continue;
    // Full length is 128 bytes for d, which is taken modulo a 1024-bit number, and 64 for the
    // values modulo a 512-bit prime less one.
    const bool d = BN_num_bytes(k->d.get()) < 128, dp = BN_num_bytes(k->dp.get()) < 64,
               dq = BN_num_bytes(k->dq.get()) < 64;
    std::string what;
    // Each exponent fills one slot at most: if d and dp are both short, it counts for d, and for
    // dp only once d's slot is taken. Exponents that bring nothing new skip the costly check.
    if (!usual && !d && !dp && !dq) {
      usual = true;
      what = "usual";
    } else if (!shortD && d) {
      shortD = true;
      what = "short private exponent";
    } else if (!shortDp && dp) {
      shortDp = true;
      what = "short exponent 1";
    } else if (!shortDq && dq) {
      shortDq = true;
      what = "short exponent 2";
    } else {
      continue;
    }
    Pkey key = KeyOf(*k);
    ASSERT_TRUE(key);
    CheckKey(key.get(), *k, what + ", e " + std::to_string(e));
  }
  EXPECT_TRUE(usual && shortD && shortDp && shortDq);

  // A short coefficient depends on the primes alone: fresh pairs until one gives it.
  bool shortQinv = false;
  for (int tries = 0; tries < 2000 && !shortQinv; ++tries) {
    Bn a = NewBn(), b = NewBn();
    ASSERT_TRUE(BN_generate_prime_ex(a.get(), 512, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(BN_generate_prime_ex(b.get(), 512, 0, nullptr, nullptr, nullptr));
    // Each pair is tried in both orders, because the inverse of b modulo a and that of a modulo b
    // are different numbers; this gives two chances for each costly pair of primes.
    for (int order = 0; order < 2 && !shortQinv; ++order, std::swap(a, b)) {
      auto k = WithExponent(a.get(), b.get(), 65537, ctx);
      if (!k || BN_num_bytes(k->qinv.get()) >= 64) continue;
      shortQinv = true;
      Pkey key = KeyOf(*k);
      ASSERT_TRUE(key);
      CheckKey(key.get(), *k, "short coefficient");
    }
  }
  EXPECT_TRUE(shortQinv);
  BN_CTX_free(ctx);
}

TEST(RsaPrivateKeyTest, GetIntegerSizeReadsTheLengthFormsAndSkipsLeadingZeros) {
  struct Case {
    Bytes der;
    std::size_t size;
    std::size_t remainingAfter;
  };
  // The size leaves out leading zeros, and the reader stops at the first byte that counts. In the
  // first case length 3 covers 00 00 07: two zeros are skipped, so size 1 and one byte remaining.
  // 0x81 and 0x82 announce one and two length bytes. A wrong tag gives 0 with the tag already
  // consumed, and so does input that ends inside the length.
  const std::vector<Case> cases = {
      {{0x02, 0x03, 0x00, 0x00, 0x07}, 1, 1},
      {{0x02, 0x81, 0x02, 0x00, 0x80}, 1, 1},
      {{0x02, 0x82, 0x00, 0x01, 0x05}, 1, 1},
      {{0x02, 0x02, 0x00, 0x00, 0x02, 0x01}, 0, 2},  // an all-zero value stops at its own end
      {{0x03, 0x01, 0x05}, 0, 2},
      {{0x02}, 0, 0},
      {{0x02, 0x82, 0x01}, 0, 0},
  };
  for (const auto& c : cases) {
    net::DerReader reader(c.der);
    EXPECT_EQ(net::GetIntegerSize(reader), c.size);
    EXPECT_EQ(reader.Remaining(), c.remainingAfter);
  }
}

TEST(RsaPrivateKeyTest, AnythingButAPkcs1KeyGivesNone) {
  engine::LogCapture log;
  Pkey key(EVP_RSA_gen(1024));
  ASSERT_TRUE(key);
  // PKCS#8 ("BEGIN PRIVATE KEY") is another structure.
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  // Two statements: in one, the order in which the arguments are evaluated decides whether `data` is
  // read before BIO_get_mem_data set it.
  const long size = BIO_get_mem_data(bio, &data);
  const std::string pkcs8(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  EXPECT_FALSE(net::DecodeRSAPrivateKey(pkcs8));

  const std::vector<Bytes> broken = {
      {},
      {0x30, 0x80, 0x02, 0x01, 0x00},
      {0x30, 0x81, 0x10, 0x02, 0x01, 0x01},
      {0x30, 0x82, 0x00, 0x10, 0x02, 0x02, 0x00, 0x00},
      {0x30, 0x81, 0x10, 0x02, 0x01, 0x00, 0x02, 0x05, 0x01},
  };
  for (const auto& der : broken)
    EXPECT_FALSE(net::ReadRsaPrivateKey(der));
  EXPECT_FALSE(net::DecodeRSAPrivateKey("not base64 at all"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "RSA private key: not a PKCS#1 RSAPrivateKey (BEGIN RSA PRIVATE KEY)"));

  // A good key refuses a block of another size and a block that is not its ciphertext.
  auto ours = net::DecodeRSAPrivateKey(Pem(key.get()));
  ASSERT_TRUE(ours);
  EXPECT_FALSE(ours->Decrypt(Bytes(127, 1)));
  EXPECT_FALSE(ours->Decrypt(Bytes(128, 1)));
}

}  // namespace

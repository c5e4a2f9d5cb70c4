/*
 * Signs and verifies a version list with Ed25519 keys held in PEM files. Both public functions
 * first load their key through one helper, which reads the bounded file, parses it and accepts
 * Ed25519 keys only. They then run OpenSSL's one-shot sign or verify over the exact list bytes, so
 * even a changed line ending breaks the signature. Failures come back as an empty result or false,
 * with the reason in the error text.
 */
#include "hotupdate/version_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "engine/file_io.h"

namespace hotupdate {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// Returns null with the error set when the file cannot be read, does not parse, or holds another
// kind of key. The error names the path and never the content.
Key ReadKey(const std::filesystem::path& path, bool isPrivate, std::string& error) {
  std::string problem;
  auto pem = engine::ReadFileBounded(path, kMaxKeyFileBytes, problem);
  if (!pem) {
    error = "key file " + path.string() + " " + problem;
    return nullptr;
  }
  // The BIO only views the PEM buffer and does not copy it, so the buffer has to outlive the
  // parse.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem->data(), static_cast<int>(pem->size())),
                                                &BIO_free);
  Key key(bio ? (isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                           : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr))
              : nullptr);
  // Wipes the PEM text before the key is checked, so a rejected key file is wiped from this buffer
  // too.
  OPENSSL_cleanse(pem->data(), pem->size());
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
    error = "key file " + path.string() + " holds no Ed25519 " + (isPrivate ? "private" : "public") + " key";
    return nullptr;
  }
  return key;
}

}  // namespace

std::optional<std::string> SignVersionList(const std::filesystem::path& privateKeyPem, std::string_view list,
                                           std::string& error) {
  Key key = ReadKey(privateKeyPem, true, error);
  if (!key) return std::nullopt;
  Context context(EVP_MD_CTX_new());
  std::string signature(kVersionSignatureBytes, '\0');
  std::size_t length = signature.size();
  // Ed25519 does its own hashing, so the digest argument must be null and the message goes in with
  // a single call. The length enters as the buffer's capacity and leaves as the bytes written.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(list.data()), list.size()) != 1 ||
      length != kVersionSignatureBytes) {
    error = "the version list cannot be signed";
    return std::nullopt;
  }
  return signature;
}

bool VerifyVersionList(const std::filesystem::path& publicKeyPem, std::string_view list,
                       std::string_view signature, std::string& error) {
  Key key = ReadKey(publicKeyPem, false, error);
  if (!key) return false;
  if (signature.size() != kVersionSignatureBytes) {
    error = "the signature has " + std::to_string(signature.size()) + " bytes, not " +
            std::to_string(kVersionSignatureBytes);
    return false;
  }
  Context context(EVP_MD_CTX_new());
  // OpenSSL reports a mismatch as 0 and may report other errors as negative values, so only
  // exactly 1 counts as verified.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(list.data()),
                       list.size()) != 1) {
    error = "the signature does not verify";
    return false;
  }
  return true;
}

}  // namespace hotupdate

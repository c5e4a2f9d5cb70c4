#pragma once
// A fresh Ed25519 key pair as PEM files, for the tests that sign a bundle root and verify it.

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <string>

namespace testsupport {

// Writes the private key to `privatePem` and the public key to `publicPem`.
inline void WriteEd25519KeyPair(const std::filesystem::path& privatePem,
                                const std::filesystem::path& publicPem) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  BIO* bio = BIO_new_file(privatePem.c_str(), "w");
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  BIO_free(bio);
  bio = BIO_new_file(publicPem.c_str(), "w");
  PEM_write_bio_PUBKEY(bio, key);
  BIO_free(bio);
  EVP_PKEY_free(key);
}

}  // namespace testsupport

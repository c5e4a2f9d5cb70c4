/*
 * Makes a P-256 key and a certificate signed with that same key, then writes both as PEM files.
 * MakeCertificate builds them in memory: names, validity and public key, then the extensions, and
 * last the signature, because it covers everything set before it. Nothing reaches the disk until
 * signing has succeeded. Unique pointers free the OpenSSL key and certificate on every return, and
 * each failure leaves its reason in the caller's error string.
 */
#include "devserver/certificate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace devserver {
namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;

// Takes the oldest entry off OpenSSL's error queue, so a second call would report the next one.
std::string OpenSslError(const std::string& what) {
  char text[256] = {};
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  return what + ": " + text;
}

bool IsIpv4(const std::string& host) {
  in_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1;
}

// The context names the certificate as issuer and subject alike, since it signs itself. The value
// "hash" derives the key identifier from the public key found through this context, so the key
// must already be set. X509_add_ext stores a copy, hence the free on both outcomes.
bool AddExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (!extension) return false;
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// Writes through a descriptor made with `mode`, so a key is never readable by others, not even briefly.
template <class Write>
bool WritePem(const std::filesystem::path& path, mode_t mode, Write write, std::string& error) {
  // O_NOFOLLOW makes the open fail when the path itself is a symbolic link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (!file) {
    if (fd >= 0) ::close(fd);
    error = "cannot write " + path.string();
    return false;
  }
  const bool written = write(file);
  // fclose flushes the buffered text, so a full disk may show up only here.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) error = "cannot write " + path.string();
  return written && closed;
}

}  // namespace

bool MakeCertificate(const std::filesystem::path& folder, const std::string& name,
                     const CertificateRequest& request, CertificateFiles& files, std::string& error) {
  Key key(EVP_EC_gen("P-256"));
  if (!key) {
    error = OpenSslError("key generation");
    return false;
  }
  Cert cert(X509_new());
  if (!cert) {
    error = OpenSslError("certificate");
    return false;
  }
  // The field counts from zero: 2 means X.509 v3, the version that has extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(::getpid()) ^ 0x5eed);
  // Offsets in seconds from now: the default of -1 hour gives -3600, which tolerates a client
  // clock that runs a little behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(request.validFrom.count()));
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(request.validUntil.count()));
  X509_NAME* subject = X509_get_subject_name(cert.get());
  const std::string commonName = request.hosts.empty() ? name : request.hosts.front();
  X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Vellandor test content server"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert.get(), subject);
  X509_set_pubkey(cert.get(), key.get());
  std::string names;
  for (const std::string& host : request.hosts)
    names += (names.empty() ? "" : ",") + std::string(IsIpv4(host) ? "IP:" : "DNS:") + host;
  // Its own authority, so that trusting this one file is enough; serverAuth, as clients check.
  if (!AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
      !AddExtension(cert.get(), NID_ext_key_usage, "serverAuth") ||
      !AddExtension(cert.get(), NID_subject_key_identifier, "hash") ||
      (!names.empty() && !AddExtension(cert.get(), NID_subject_alt_name, names))) {
    error = OpenSslError("certificate extensions");
    return false;
  }
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) {
    error = OpenSslError("signing");
    return false;
  }
  files.certificate = folder / (name + ".crt");
  files.key = folder / (name + ".key");
  // The certificate is written only after the key succeeds; files holds both paths even when a
  // write fails.
  return WritePem(
             files.key, 0600,
             [&](std::FILE* f) {
               return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
             },
             error) &&
         WritePem(
             files.certificate, 0644, [&](std::FILE* f) { return PEM_write_X509(f, cert.get()) == 1; },
             error);
}

}  // namespace devserver

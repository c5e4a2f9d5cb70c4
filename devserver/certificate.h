#pragma once
// Certificates for the substitute content server's HTTPS: an EC P-256 key and an X.509 certificate made
// with OpenSSL for one run, self-signed and marked as its own authority, so that a client told to trust
// that one file (setting caFile) verifies the server, and a client that is not told refuses it.
//
// Tests make the certificates a client must refuse the same way: one for other host names, one whose
// validity has ended.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace devserver {

struct CertificateRequest {
  // The names the certificate is for: IPv4 addresses become IP entries, the rest DNS entries.
  std::vector<std::string> hosts = {"127.0.0.1", "localhost"};
  // Validity relative to now; a negative end makes an expired certificate.
  std::chrono::seconds validFrom = std::chrono::hours(-1);
  std::chrono::seconds validUntil = std::chrono::hours(24);
};

struct CertificateFiles {
  std::filesystem::path certificate;  // PEM; also the authority a client trusts
  std::filesystem::path key;          // PEM, mode 0600
};

// Writes `name`.crt and `name`.key into `folder`. False with `error` set when OpenSSL or a write fails.
bool MakeCertificate(const std::filesystem::path& folder, const std::string& name,
                     const CertificateRequest& request, CertificateFiles& files, std::string& error);

}  // namespace devserver

#pragma once
// The system's trusted certificate authorities for HTTPS, where libcurl is to find them. Here both are
// empty: libcurl's own default, the Debian bundle it was built with (/etc/ssl/certs/ca-certificates.crt).
// A phone's store (/system/etc/security/cacerts) is named by OpenSSL's old subject hashes, which libcurl
// cannot read as a folder, so the Android form is a PEM bundle shipped with the app and unpacked to its
// files folder. The settings caFile and caFolder replace these (engine/web_request.h).

#include <string>

namespace platform {

struct CertificateAuthorities {
  std::string file;    // a PEM bundle; empty: libcurl's default
  std::string folder;  // a folder hashed as OpenSSL's c_rehash does; empty: libcurl's default
};

CertificateAuthorities SystemCertificateAuthorities();

}  // namespace platform

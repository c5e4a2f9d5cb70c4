/*
 * Value-initialises the struct, so both strings come back empty on every call.
 */
#include "platform/certificates.h"

namespace platform {

CertificateAuthorities SystemCertificateAuthorities() {
  return {};
}

}  // namespace platform

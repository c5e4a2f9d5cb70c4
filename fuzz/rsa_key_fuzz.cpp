// Our reader of the PKCS#1 RSAPrivateKey structure (the DER inside the account key file).
#include <span>

#include "net/rsa_private_key.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  (void)net::ReadRsaPrivateKey(std::span<const std::uint8_t>(data, size));
  return 0;
}

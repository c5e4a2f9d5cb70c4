// Base64Decode on any text, and the round trip through Base64Encode of any bytes.
#include <cstdlib>

#include "net/crypt/crypt.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  const std::string_view text = fuzz::Text(data, size);
  (void)net::Crypt::Base64Decode(text);
  if (net::Crypt::Base64Decode(net::Crypt::Base64Encode(text)) != text) std::abort();
  return 0;
}

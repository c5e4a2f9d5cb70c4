// One request line of the crypt command: any text gets an answer line, never a crash.
#include <cstdlib>

#include "net/crypt/crypt_requests.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  const std::string answer = net::AnswerCryptRequest(fuzz::Text(data, size));
  if (answer.empty()) std::abort();
  return 0;
}

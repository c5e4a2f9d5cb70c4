// The server-set record read from JSON text.
#include "framework/game_url.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  (void)framework::GameUrl::Parse(fuzz::Text(data, size));
  return 0;
}

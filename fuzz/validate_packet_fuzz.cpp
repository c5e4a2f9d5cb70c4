// The login handshake reader fed whatever a login server might send, in chunks of any size.
#include "framework/session.h"
#include "net/net_context.h"
#include "net/validate_packet.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  auto context = net::NetContext::Create();
  {
    net::ValidatePacket reader(context);
    fuzz::FeedChunks(fuzz::Chunk(data, size), [&](const std::uint8_t* bytes, std::size_t count) {
      return reader.WriteData(bytes, count);
    });
  }
  context->Shutdown();
  return 0;
}

// The game server's authentication reply reader fed any first chunks.
#include "net/auth_packet.h"
#include "net/net_context.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  auto context = net::NetContext::Create();
  {
    net::AuthPacket reader(context);
    fuzz::FeedChunks(fuzz::Chunk(data, size), [&](const std::uint8_t* bytes, std::size_t count) {
      return !reader.WriteData(bytes, count);
    });
  }
  context->Shutdown();
  return 0;
}

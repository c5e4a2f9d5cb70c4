// The game frame reader fed a byte stream in chunks of any size: every frame it hands on has a body
// the header announced, and once it refuses a header it refuses every later byte.
#include <cstdlib>

#include "net/frame.h"
#include "net/normal_packet.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  std::size_t frames = 0;
  net::NormalPacket reader([&](std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                               std::vector<std::uint8_t>&& body) {
    if (body.size() > net::FrameHeader::kMaxBody) std::abort();
    ++frames;
  });
  bool refused = false;
  fuzz::FeedChunks(fuzz::Chunk(data, size), [&](const std::uint8_t* bytes, std::size_t count) {
    const std::size_t before = frames;
    const bool accepted = reader.WriteData(bytes, 0, count);
    if (refused && (accepted || frames != before)) std::abort();
    refused = refused || !accepted;
    return true;
  });
  return 0;
}

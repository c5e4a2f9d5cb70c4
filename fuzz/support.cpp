/*
 * Sets up process-wide state through a static initializer and splits a fuzz input into chunk sizes
 * and stream.
 */
#include "support.h"

#include "app/register_all.h"
#include "engine/log.h"

namespace fuzz {

void Prepare() {
  static const bool prepared = [] {
    engine::log::EnableConsole(false);
    app::RegisterAllComponents();
    return true;
  }();
  (void)prepared;
}

Chunked Chunk(const std::uint8_t* data, std::size_t size) {
  Chunked chunked;
  if (size == 0) return chunked;
  std::size_t sizeBytes = data[0];
  // Clamped to the bytes present: 2, 4, 0 and ten more bytes give sizes 5 and 1 and a ten-byte
  // stream.
  if (sizeBytes > size - 1) sizeBytes = size - 1;
  for (std::size_t i = 0; i < sizeBytes; ++i)
    chunked.sizes.push_back(std::size_t{data[1 + i]} + 1);
  chunked.stream = std::span<const std::uint8_t>(data + 1 + sizeBytes, size - 1 - sizeBytes);
  return chunked;
}

}  // namespace fuzz

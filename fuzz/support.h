#pragma once
// What every fuzz target shares: a quiet log (a parser's error lines are expected by the thousand), the
// component registry filled once, and a way to cut one input into the chunks a socket would deliver.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace fuzz {

// Once per process: console off, every module's components registered. Safe to call on every input.
void Prepare();

// The input as text.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Cuts `bytes` into chunks whose sizes are read from the input itself: the first byte is how many bytes
// of the rest are chunk sizes (each 1 to 256), the remainder is the stream. The last chunk takes what
// is left, so every stream byte is delivered.
struct Chunked {
  std::vector<std::size_t> sizes;
  std::span<const std::uint8_t> stream;
};
Chunked Chunk(const std::uint8_t* data, std::size_t size);

// Calls `feed(pointer, count)` for each chunk in order; stops early when it returns false.
template <class Feed>
void FeedChunks(const Chunked& chunked, Feed&& feed) {
  std::size_t at = 0, next = 0;
  const std::size_t total = chunked.stream.size();
  while (at < total) {
    std::size_t count = next < chunked.sizes.size() ? chunked.sizes[next++] : total - at;
    if (count > total - at) count = total - at;
    if (!feed(chunked.stream.data() + at, count)) return;
    at += count;
  }
}

}  // namespace fuzz

#pragma once
// Misbehaviour a substitute server can be told to show, to test how the client copes. Settable at any
// time from any thread; a connection reads them before each send.

#include <atomic>
#include <cstddef>

namespace devserver {

struct Faults {
  // Close the connection once this many bytes have gone out on it (0: never); a send that would cross
  // the limit is cut there.
  std::atomic<std::size_t> closeAfterBytes{0};
  // Write every send one byte at a time.
  std::atomic<bool> oneByteChunks{false};
  // Wait this long before each write.
  std::atomic<int> delayMs{0};
};

}  // namespace devserver

#pragma once
// The game frame reader of one connection: cuts the received byte stream into frames, whatever the chunk
// boundaries, and hands each completed frame to its sink (by default the received-message queue).
//
// Runs on the connection's receive worker thread; each WriteData call holds the reader's own lock, so a
// reader may also be fed from elsewhere (tests, benchmarks) without extra care.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "net/frame.h"

namespace net {

class NormalPacket {
 public:
  // Receives each completed frame with its body; called with the reader's lock held.
  using FrameSink = std::function<void(std::int32_t msgType, std::int32_t moduleID, std::int32_t msgID,
                                       std::int32_t code, std::vector<std::uint8_t>&& body)>;

  // A reader that queues its frames on the received-message queue (NetMsgBehaviour).
  NormalPacket();
  explicit NormalPacket(FrameSink sink);

  // Forgets any partial header or body.
  void Reset();
  // Consumes count bytes of buffer from offset. False when a frame header announced a size outside 12 to
  // 102400 bytes; the reader then holds that header and refuses every later byte until Reset, because the
  // stream has lost its frame boundaries.
  bool WriteData(const std::uint8_t* buffer, std::size_t offset, std::size_t count);

  // Where the reader stands, for tests.
  bool IsWaitingData() const;
  std::size_t HeaderBytes() const;

 private:
  void ResetLocked();

  mutable std::mutex mutex_;  // guards every field below: one chunk at a time
  FrameSink sink_;
  std::vector<std::uint8_t> packetBytes_;  // body being assembled; moved to the sink when complete
  std::array<std::uint8_t, FrameHeader::kHeaderSize> cmdHeaderBuffer_{};
  std::int32_t packetDataSize_ = 0;
  std::int32_t packetDataHaveSize_ = 0;
  bool isWaitingData_ = false;
  bool rejected_ = false;
  FrameHeader header_;  // of the frame being assembled, once its 12 bytes are in
  std::int32_t cmdHeaderSize_ = 0;
};

}  // namespace net

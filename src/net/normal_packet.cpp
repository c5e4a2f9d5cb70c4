/*
 * Reassembles frames with a state machine that survives between WriteData calls: header bytes
 * gather until the header is full, then body bytes gather until the announced size is reached and
 * the sink gets the frame. One chunk may finish several frames or only part of one. A refused
 * header latches the reader until Reset. The mutex is not recursive and is held while the sink
 * runs, so a sink must not call the reader's public methods.
 */
#include "net/normal_packet.h"

#include <algorithm>
#include <span>

#include "net/msg_queue.h"

namespace net {

NormalPacket::NormalPacket()
    : NormalPacket([](std::int32_t msgType, std::int32_t moduleID, std::int32_t msgID, std::int32_t code,
                      std::vector<std::uint8_t>&& body) {
        MsgInfo info;
        info.code = code;
        info.msgType = msgType;
        info.moduleID = moduleID;
        info.msgID = msgID;
        info.content = std::move(body);
        QueueReceived(std::move(info));
      }) {}

NormalPacket::NormalPacket(FrameSink sink) : sink_(std::move(sink)) {}

void NormalPacket::Reset() {
  std::lock_guard lock(mutex_);
  ResetLocked();
}

// Expects mutex_ to be held by the caller; locking it here again would deadlock Reset.
void NormalPacket::ResetLocked() {
  packetBytes_.clear();
  cmdHeaderBuffer_.fill(0);
  packetDataSize_ = packetDataHaveSize_ = 0;
  isWaitingData_ = false;
  rejected_ = false;
  header_ = {};
  cmdHeaderSize_ = 0;
}

bool NormalPacket::IsWaitingData() const {
  std::lock_guard lock(mutex_);
  return isWaitingData_;
}

std::size_t NormalPacket::HeaderBytes() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(cmdHeaderSize_);
}

bool NormalPacket::WriteData(const std::uint8_t* buffer, std::size_t offset, std::size_t count) {
  std::lock_guard lock(mutex_);
  if (rejected_) return false;
  const std::uint8_t* p = buffer + offset;
  const std::uint8_t* const end = p + count;
  constexpr std::size_t kHeader = FrameHeader::kHeaderSize;
  while (p < end) {
    if (!isWaitingData_) {
      // With a 12-byte header and an 8-byte body arriving as chunks of 5 and 15 bytes, the first
      // call stores 5 and returns; the second takes the missing 7, then the 8 body bytes.
      const std::size_t missing = kHeader - static_cast<std::size_t>(cmdHeaderSize_);
      const std::size_t take = std::min<std::size_t>(missing, static_cast<std::size_t>(end - p));
      std::copy_n(p, take, cmdHeaderBuffer_.begin() + cmdHeaderSize_);
      cmdHeaderSize_ += static_cast<std::int32_t>(take);
      p += take;
      if (static_cast<std::size_t>(cmdHeaderSize_) < kHeader) return true;

      header_ = DecodeFrameHeader(cmdHeaderBuffer_);
      // Checked before the reserve below, so a wild announced size never decides an allocation.
      if (!AcceptableFrameTotal(header_.Total())) {
        rejected_ = true;
        return false;
      }
      isWaitingData_ = true;
      packetDataSize_ = static_cast<std::int32_t>(header_.BodySize());
      packetDataHaveSize_ = 0;
      packetBytes_.clear();
      packetBytes_.reserve(static_cast<std::size_t>(packetDataSize_));
    }

    const std::size_t missing = static_cast<std::size_t>(packetDataSize_ - packetDataHaveSize_);
    const std::size_t take = std::min<std::size_t>(missing, static_cast<std::size_t>(end - p));
    packetBytes_.insert(packetBytes_.end(), p, p + take);
    packetDataHaveSize_ += static_cast<std::int32_t>(take);
    p += take;
    if (packetDataHaveSize_ < packetDataSize_) return true;

    // Complete, also for an empty body whose header ended the chunk.
    sink_(header_.type, header_.moduleID, header_.msgID, header_.code, std::move(packetBytes_));
    // A moved-from vector has unspecified contents, and a sink may leave the body untouched;
    // assigning gives a known empty one.
    packetBytes_ = {};
    isWaitingData_ = false;
    packetDataSize_ = packetDataHaveSize_ = 0;
    header_ = {};
    cmdHeaderSize_ = 0;
  }
  return true;
}

}  // namespace net

/*
 * Checks one chunk for a complete length-prefixed reply and either hands its text to the context
 * as an event or records why it was short. Nothing is buffered between calls, so a reply split
 * over two chunks fails on the first.
 */
#include "net/auth_packet.h"

#include "engine/log.h"
#include "framework/events.h"
#include "net/net_context.h"

namespace net {

AuthPacket::AuthPacket(std::weak_ptr<NetContext> context) : context_(std::move(context)) {}

std::string AuthPacket::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

bool AuthPacket::WriteData(const std::uint8_t* buffer, std::size_t count) {
  std::lock_guard lock(mutex_);
  if (count < 2) {
    engine::log::Info("size error:{}", count);
    failure_ = "auth reply incomplete: " + std::to_string(count) + " of at least 2 bytes";
    engine::log::Warning("{}", failure_);
    return false;
  }
  const std::size_t length = (std::size_t{buffer[0]} << 8) | buffer[1];
  // Bytes 0x01 0x02 announce 258 characters, so the chunk must hold at least 260; a length of 0
  // passes with an empty text.
  if (length + 2 > count) {
    engine::log::Info("size error:{} | {}", length, count);
    failure_ =
        "auth reply incomplete: " + std::to_string(count) + " of " + std::to_string(length + 2) + " bytes";
    engine::log::Warning("{}", failure_);
    return false;
  }
  std::string text(reinterpret_cast<const char*>(buffer) + 2, length);
  if (auto context = context_.lock()) {
    context->RaiseLuaEvent(framework::MsgId(framework::LuaEvent::AuthSuccess), std::move(text));
  }
  return true;
}

}  // namespace net

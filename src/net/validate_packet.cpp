#include "net/validate_packet.h"

#include "engine/log.h"
#include "framework/session.h"
#include "net/crypt/crypt.h"
#include "net/net_context.h"

namespace net {

ValidatePacket::ValidatePacket(std::weak_ptr<NetContext> context) : context_(std::move(context)) {}

std::int32_t ValidatePacket::Process() const {
  std::lock_guard lock(mutex_);
  return process_;
}

bool ValidatePacket::WriteData(const std::uint8_t* buffer, std::size_t count) {
  std::lock_guard lock(mutex_);
  msg_.append(reinterpret_cast<const char*>(buffer), count);
  const std::size_t lineEnd = msg_.find('\n');
  if (lineEnd == std::string::npos) {
    if (msg_.size() > kMaxPendingText) {
      engine::log::Warning("login line too long, {} bytes dropped", msg_.size());
      msg_.clear();
    }
    return true;
  }
  // One line per chunk: a second complete line stays in msg_ until the next chunk arrives.
  const std::string line = msg_.substr(0, lineEnd);
  msg_.erase(0, lineEnd + 1);

  auto context = context_.lock();
  if (!context) return true;
  auto& session = framework::Session::Instance();
  switch (process_) {
    case 0: {
      challenge_ = Crypt::Base64Decode(line);
      clientkey_ = Crypt::RandomKey();
      const std::string p = Crypt::Base64Encode(Crypt::DhExchange(clientkey_));
      engine::log::Info("encodeExchangeKey:{}", p);
      context->SendData(p + "\n");
      process_ = 1;
      break;
    }
    case 1: {
      session.SetSecret(Crypt::DhSecret(Crypt::Base64Decode(line), clientkey_));
      const std::string h = Crypt::Base64Encode(Crypt::Hmac64(challenge_, session.Secret()));
      engine::log::Info("encodeHmac:{}", h);
      context->SendData(h + "\n");
      process_ = 2;
      break;
    }
    case 2:
      // A result needs the code, its separator and the subid; anything shorter is no result.
      if (line.size() < 4 || line.compare(0, 3, "200") != 0) return false;
      process_ = 3;
      session.SetSubid(Crypt::Base64Decode(line.substr(4)));
      context->ConnectGameServer();
      break;
    default:
      break;  // the handshake is over; later lines mean nothing
  }
  return true;
}

}  // namespace net

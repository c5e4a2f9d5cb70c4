#include "net/validate_packet.h"

#include "engine/log.h"
#include "framework/session.h"
#include "net/crypt/crypt.h"
#include "net/net_context.h"

namespace net {
namespace {

constexpr std::string_view kResultAccepted = "200";
// Base64Decode's answer to a malformed text, which is also what this one text decodes to.
constexpr std::string_view kDecodeError = "error";
constexpr std::string_view kEncodedDecodeError = "ZXJyb3I=";

}  // namespace

ValidatePacket::ValidatePacket(std::weak_ptr<NetContext> context) : context_(std::move(context)) {}

std::int32_t ValidatePacket::Process() const {
  std::lock_guard lock(mutex_);
  return process_;
}

std::string ValidatePacket::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

bool ValidatePacket::WriteData(const std::uint8_t* buffer, std::size_t count) {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) return false;
  // Done: nothing more is read on this connection, which is being replaced.
  if (process_ >= 3) return true;
  auto context = context_.lock();
  if (!context) return true;
  msg_.append(reinterpret_cast<const char*>(buffer), count);
  std::size_t start = 0;
  for (std::size_t end; process_ < 3 && (end = msg_.find('\n', start)) != std::string::npos;
       start = end + 1) {
    if (!HandleLine(*context, std::string_view(msg_).substr(start, end - start))) {
      msg_.clear();
      return false;
    }
  }
  if (process_ >= 3) {
    msg_.clear();
    return true;
  }
  msg_.erase(0, start);
  if (msg_.size() > kMaxPendingText) {
    engine::log::Warning("login line too long, {} bytes dropped", msg_.size());
    msg_.clear();
  }
  return true;
}

bool ValidatePacket::HandleLine(NetContext& context, std::string_view line) {
  auto& session = framework::Session::Instance();
  switch (process_) {
    case 0: {
      challenge_ = Crypt::Base64Decode(line);
      clientkey_ = Crypt::RandomKey();
      const std::string p = Crypt::Base64Encode(Crypt::DhExchange(clientkey_));
      engine::log::Info("encodeExchangeKey:{}", p);
      context.SendData(p + "\n");
      process_ = 1;
      return true;
    }
    case 1: {
      session.SetSecret(Crypt::DhSecret(Crypt::Base64Decode(line), clientkey_));
      const std::string h = Crypt::Base64Encode(Crypt::Hmac64(challenge_, session.Secret()));
      engine::log::Info("encodeHmac:{}", h);
      context.SendData(h + "\n");
      process_ = 2;
      return true;
    }
    case 2: {
      // A result needs the code, its separator and the subid; anything shorter is no result. A refusal
      // is final: the server will not change its mind on this connection.
      if (line.size() < 4 || line.substr(0, 3) != kResultAccepted) {
        failure_ =
            line.empty() ? std::string("login refused") : "login refused: " + std::string(line.substr(0, 3));
        engine::log::Warning("{}", failure_);
        return false;
      }
      const std::string_view encoded = line.substr(4);
      std::string subid = Crypt::Base64Decode(encoded);
      if (subid.empty() || (subid == kDecodeError && encoded != kEncodedDecodeError)) {
        failure_ = "login failed: subid is not Base64";
        engine::log::Warning("{}", failure_);
        return false;
      }
      process_ = 3;
      session.SetSubid(std::move(subid));
      context.ConnectGameServer();
      return true;
    }
    default:
      return true;  // the handshake is over; later lines mean nothing
  }
}

}  // namespace net

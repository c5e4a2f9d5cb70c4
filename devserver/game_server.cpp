/*
 * Plays the server side of a game session: text lines first, binary frames after. Serve runs once
 * per connection on the listener's io thread, answers role list requests until a login line
 * arrives, lets Authenticate judge it and then hands over to ServeFrames, which answers each
 * request with an echo or a configured error. Settings changed from other threads are read under
 * settingsMutex_. Pushes are posted to the io thread instead, because the list of authenticated
 * connections has no lock.
 */
#include "devserver/game_server.h"

#include <array>

#include "devserver/auth_line.h"
#include "net/crypt/crypt.h"
#include "net/frame.h"

namespace devserver {

GameServer::GameServer(std::shared_ptr<LoginRegistry> registry, Options options)
    : registry_(std::move(registry)), options_(std::move(options)) {}

bool GameServer::Start(std::uint16_t port) {
  // The session uses this object, so it must outlive the io thread. listener_ is the last member
  // and so is destroyed first, which stops that thread while the other members still exist.
  return listener_.Start(port, [this](std::shared_ptr<Connection> c) { return Serve(std::move(c)); });
}

void GameServer::SetErrorReply(std::uint16_t moduleID, std::uint16_t msgID, std::uint16_t code) {
  std::lock_guard lock(settingsMutex_);
  if (code == 0) {
    errorReplies_.erase({moduleID, msgID});
  } else {
    errorReplies_[{moduleID, msgID}] = code;
  }
}

void GameServer::SetAuthReply(std::string text) {
  std::lock_guard lock(settingsMutex_);
  authReply_ = std::move(text);
}

void GameServer::SetAuthPush(std::uint16_t moduleID, std::uint16_t msgID, std::string body) {
  // Encoded once here, outside the lock. If no frame can be made, the stored push becomes empty,
  // which Authenticate takes as none.
  auto frame =
      net::EncodeFrame(kPushType, moduleID, msgID, 0, std::vector<std::uint8_t>(body.begin(), body.end()));
  std::lock_guard lock(settingsMutex_);
  authPush_ = frame ? std::move(*frame) : std::vector<std::uint8_t>{};
}

std::uint16_t GameServer::ErrorCodeFor(std::uint16_t moduleID, std::uint16_t msgID) {
  std::lock_guard lock(settingsMutex_);
  auto it = errorReplies_.find({moduleID, msgID});
  return it == errorReplies_.end() ? 0 : it->second;
}

void GameServer::Push(std::uint16_t moduleID, std::uint16_t msgID, std::vector<std::uint8_t> body) {
  if (auto frame = net::EncodeFrame(kPushType, moduleID, msgID, 0, body)) PushRaw(std::move(*frame));
}

void GameServer::PushRaw(std::vector<std::uint8_t> bytes) {
  // The closure owns the bytes, so the caller can return before they are sent. Connections that
  // have closed or gone are dropped from the list first.
  listener_.Post([this, bytes = std::move(bytes)] {
    std::erase_if(authenticated_, [](const std::weak_ptr<Connection>& w) {
      auto c = w.lock();
      return !c || !c->IsOpen();
    });
    for (auto& weak : authenticated_) {
      if (auto c = weak.lock()) c->Send(bytes);
    }
  });
}

std::vector<std::uint8_t> GameServer::LengthPrefixed(const std::string& text) {
  // The length takes two bytes, high byte first: 300 characters give 1 and 44. Longer text is cut
  // at 65535 so that the prefix still matches what follows.
  const std::size_t n = std::min<std::size_t>(text.size(), 0xFFFF);
  std::vector<std::uint8_t> out;
  out.reserve(n + 2);
  out.push_back(static_cast<std::uint8_t>(n >> 8));
  out.push_back(static_cast<std::uint8_t>(n & 0xFF));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

// A role list request may come repeatedly; an accepted login ends the line phase for good. When
// this returns, the listener closes the connection after its queued replies have gone out.
asio::awaitable<void> GameServer::Serve(std::shared_ptr<Connection> connection) {
  for (;;) {
    auto line = co_await connection->ReadLine(kMaxLine);
    if (!line) {
      listener_.Note("client closed");
      co_return;
    }
    if (*line == "DOAuth") {
      auto authLine = co_await connection->ReadLine(kMaxLine);
      if (!authLine) {
        listener_.Note("client closed");
        co_return;
      }
      if (!Authenticate(*connection, *authLine)) co_return;
      break;
    }
    if (*line == "RoleList") {
      auto deviceLine = co_await connection->ReadLine(kMaxLine);
      if (!deviceLine) {
        listener_.Note("client closed");
        co_return;
      }
      // Without an "@", find gives npos and the whole line is decoded.
      const std::string device = net::Crypt::Base64Decode(deviceLine->substr(0, deviceLine->find('@')));
      listener_.Note("role list for " + device);
      connection->Send(LengthPrefixed("roles:" + device), true);
      continue;
    }
    listener_.Note("unexpected line " + *line);
    connection->Close();
    co_return;
  }
  co_await ServeFrames(connection);
}

// The checks run in order and stop at the first failure. UseIndex stands last, so a line refused
// for its channel, subid or digest does not touch the index. The secret found in the third check
// stays in scope for the digest check.
bool GameServer::Authenticate(Connection& connection, const std::string& text) {
  const auto line = ParseAuthLine(text);
  std::string refusal;
  if (!line) {
    refusal = "malformed line";
  } else if (line->channel != options_.channel) {
    refusal = "channel " + line->channel;
  } else if (auto secret = registry_->SecretOf(line->subid); !secret) {
    refusal = "unknown subid " + line->subid;
  } else if (!DigestMatches(*line, *secret)) {
    refusal = "bad digest";
  } else if (!registry_->UseIndex(line->subid, line->index)) {
    refusal = "index " + std::to_string(line->index) + " used before";
  }
  if (!refusal.empty()) {
    listener_.Note("auth refused: " + refusal);
    connection.Close();
    return false;
  }
  listener_.Note("auth accepted: user " + line->user + " subid " + line->subid + " index " +
                 std::to_string(line->index) + " player " + line->player);
  std::string reply;
  std::vector<std::uint8_t> push;
  {
    // Copies are taken so that the lock is not held while sending.
    std::lock_guard lock(settingsMutex_);
    reply = authReply_.empty() ? "ok:" + line->player : authReply_;
    push = authPush_;
  }
  connection.Send(LengthPrefixed(reply), true);
  if (!push.empty()) connection.Send(std::move(push));
  // Added after the reply is queued, and nothing here suspends, so a push from another thread
  // cannot get ahead of the reply.
  authenticated_.push_back(connection.weak_from_this());
  return true;
}

asio::awaitable<void> GameServer::ServeFrames(std::shared_ptr<Connection> connection) {
  std::array<std::uint8_t, net::FrameHeader::kHeaderSize> head{};
  std::vector<std::uint8_t> body;
  for (;;) {
    if (!co_await connection->ReadExactly(head.data(), head.size())) {
      listener_.Note("client closed");
      co_return;
    }
    const net::FrameHeader header = net::DecodeFrameHeader(head);
    // Checked before the body size is used, so a bad header cannot decide how much memory is
    // taken. There is no way to find the next frame after one, hence the close.
    if (!net::AcceptableFrameTotal(header.Total())) {
      listener_.Note("bad frame header, total " + std::to_string(header.Total()));
      connection->Close();
      co_return;
    }
    body.resize(header.BodySize());
    // A frame without a body asks for 0 bytes, which succeeds at once without reading the socket.
    if (!co_await connection->ReadExactly(body.data(), body.size())) {
      listener_.Note("client closed");
      co_return;
    }
    if (options_.logRequests) {
      listener_.Note("request module " + std::to_string(header.moduleID) + " message " +
                     std::to_string(header.msgID) + ", " + std::to_string(body.size()) + " bytes");
    }
    const std::uint16_t code = ErrorCodeFor(header.moduleID, header.msgID);
    // Both replies repeat the request's module and message; an error carries its code and no body,
    // an echo code 0 and the body received.
    auto reply = code != 0 ? net::EncodeFrame(kReplyType, header.moduleID, header.msgID, code, {})
                           : net::EncodeFrame(kReplyType, header.moduleID, header.msgID, 0, body);
    if (reply) connection->Send(std::move(*reply));
  }
}

}  // namespace devserver

/*
 * Switches the game's TCP connection between the login and game servers and sends the script
 * traffic through whichever client is current. A switch runs under switchMutex_ from start to
 * finish: a new client replaces the old one, the state is set, then the connection starts or an
 * error is raised on the new client. Sends take only clientMutex_, just long enough to copy the
 * pointer, so they do not wait for a whole switch. After Shutdown, later switches return at once.
 */
#include "net/net_context.h"

#include <charconv>

#include "engine/log.h"
#include "framework/events.h"
#include "framework/session.h"
#include "net/crypt/crypt.h"
#include "net/msg_queue.h"
#include "net/net_events.h"
#include "net/tcp_client.h"

namespace net {
namespace {

// A port as decimal text, surrounding blanks allowed.
bool ParsePort(std::string_view text, std::int32_t& port) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: " 8080 " gives 8080, while "80a" stops at the "a" and
  // fails. On failure port keeps its old value.
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
  port = value;
  return true;
}

}  // namespace

std::shared_ptr<NetContext> NetContext::Create() {
  return std::shared_ptr<NetContext>(new NetContext());
}

void NetContext::SetEventSink(EventSink sink) {
  std::lock_guard lock(sinkMutex_);
  sink_ = std::move(sink);
}

// The sink runs with sinkMutex_ held, so it must not call SetEventSink or RaiseLuaEvent, which
// would lock the same mutex again. In return, once SetEventSink(nullptr) is back, no earlier sink
// call is still running.
void NetContext::RaiseLuaEvent(std::uint16_t id, std::string content) {
  if (id == framework::MsgId(framework::LuaEvent::ValidateSuccess)) events::HandshakeDone();
  if (id == framework::MsgId(framework::LuaEvent::AuthSuccess)) events::Authenticated(content);
  std::lock_guard lock(sinkMutex_);
  if (sink_) {
    sink_(id, std::move(content));
  } else {
    engine::log::Warning("no network manager, event {} dropped", id);
  }
}

std::shared_ptr<TcpClient> NetContext::Client() const {
  std::lock_guard lock(clientMutex_);
  return client_;
}

std::shared_ptr<TcpClient> NetContext::resetTCPClient() {
  auto fresh = TcpClient::Create(weak_from_this());
  std::shared_ptr<TcpClient> old;
  {
    std::lock_guard lock(clientMutex_);
    // Only the swap happens under the lock. The old client is torn down after it, so a sender
    // asking for Client() meanwhile gets the fresh one and is not held up.
    old = std::exchange(client_, fresh);
  }
  if (old) {
    engine::log::Info("reset tcp client");
    old->Disconnect();
    old->Destroy();
  }
  return fresh;
}

NetContext::~NetContext() {
  if (client_) client_->Disconnect();
}

void NetContext::Reconnect(ServerStatus status, const std::string& host, std::string_view portText) {
  std::lock_guard lock(switchMutex_);
  if (shutDown_) return;
  auto client = resetTCPClient();
  // The old client is disconnected before the state changes, so a chunk it is still handing over is
  // read with the state it arrived under.
  SetServerStatus(status);
  if (status == ServerStatus::Auth && host.empty()) {
    engine::log::Info("game host is empty");
    // Nothing will ever connect: the network script hears of it as of any connection error, instead of
    // waiting for an authentication that cannot come.
    client->Error("game host is empty");
    return;
  }
  std::int32_t port = 0;
  if (!ParsePort(portText, port)) {
    const std::string failure = "invalid port: " + std::string(portText);
    engine::log::Error(failure);
    client->Error(failure);
    return;
  }
  client->Connect(host, port);
}

void NetContext::ConnectLoginServer() {
  auto& session = framework::Session::Instance();
  const auto url = session.CurGameUrl();
  // Without a URL both host and port are empty, and Reconnect reports an invalid port instead of
  // connecting.
  Reconnect(ServerStatus::Validate, url ? url->AccountHost : std::string(),
            url ? std::string_view(url->AccountPort) : std::string_view());
}

void NetContext::ConnectGameServer() {
  auto& session = framework::Session::Instance();
  const auto url = session.CurGameUrl();
  const std::string host = session.GameHost();
  Reconnect(ServerStatus::Auth, host, url ? std::string_view(url->GamePort) : std::string_view());
}

bool NetContext::SendData(std::string_view data) {
  auto client = Client();
  return client && client->SendData(data);
}

bool NetContext::SendBytes(std::vector<std::uint8_t> bytes) {
  auto client = Client();
  return client && client->SendBytes(std::move(bytes));
}

void NetContext::DoAuth(std::string_view content) {
  SendData("DOAuth\n");
  // user "|" player; further parts are ignored, and a content without "|" is a user with an empty player.
  const std::size_t bar = content.find('|');
  const std::string_view user = content.substr(0, bar);
  std::string_view player;
  if (bar != std::string_view::npos) {
    player = content.substr(bar + 1);
    player = player.substr(0, player.find('|'));
  }
  auto& session = framework::Session::Instance();
  const std::uint32_t index = session.IncrementVersion();
  // The signed text is user@channel#subid:index, the first three parts in Base64, whose alphabet
  // has none of these separators. The digest covers exactly these bytes, so the line sent below
  // must repeat text unchanged.
  const std::string text = Crypt::Base64Encode(user) + "@" + Crypt::Base64Encode(kChannelName) + "#" +
                           Crypt::Base64Encode(session.Subid()) + ":" + std::to_string(index);
  const std::string digest = Crypt::Base64Encode(Crypt::Hmac64(Crypt::hashKey(text), session.Secret()));
  SendData(text + ":" + digest + ":" + std::string(player) + "\n");
}

void NetContext::RoleList(std::string_view deviceID) {
  SendData("RoleList\n");
  SendData(Crypt::Base64Encode(deviceID) + "@" + Crypt::Base64Encode(kChannelName) + "\n");
}

void NetContext::Shutdown() {
  {
    // Taking switchMutex_ waits for a switch in progress, so the client it installed is the one
    // dropped below; a later switch sees shutDown_ and returns. A second Shutdown finds client_
    // empty and disconnects nothing.
    std::lock_guard lock(switchMutex_);
    shutDown_ = true;
  }
  SetEventSink(nullptr);
  std::shared_ptr<TcpClient> old;
  {
    std::lock_guard lock(clientMutex_);
    old = std::move(client_);
  }
  if (old) old->Disconnect();
}

}  // namespace net

#include "net/tcp_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <asio/connect.hpp>
#include <asio/write.hpp>
#include <exception>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "framework/events.h"
#include "net/io_threads.h"
#include "net/msg_queue.h"
#include "net/net_context.h"
#include "net/net_events.h"
#include "net/server_status.h"

namespace net {
namespace {

std::int64_t UnixSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t Nanoseconds(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The receive and send time-outs of a blocking socket; kept on the connection as the platform's own
// client does, although the asynchronous operations here do not consult them.
void SetSocketTimeOuts(asio::ip::tcp::socket& socket, int milliseconds) {
  timeval tv{};
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = (milliseconds % 1000) * 1000;
  const int fd = socket.native_handle();
  if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
    throw std::system_error(errno, std::generic_category(), "socket time-out");
  }
}

}  // namespace

std::shared_ptr<TcpClient> TcpClient::Create(std::weak_ptr<NetContext> context, SteadyNow now) {
  if (!now) now = [] { return std::chrono::steady_clock::now(); };
  return std::shared_ptr<TcpClient>(new TcpClient(std::move(context), std::move(now)));
}

TcpClient::TcpClient(std::weak_ptr<NetContext> context, SteadyNow now)
    : context_(std::move(context)), now_(std::move(now)), resolver_(IoThreads::Instance().Context()) {
  socket_.emplace(IoThreads::Instance().Context());
  std::error_code ec;
  socket_->open(asio::ip::tcp::v4(), ec);
  if (ec) engine::log::Error("socket open failed: {}", ec.message());
}

TcpClient::~TcpClient() = default;

bool TcpClient::Connect(std::string ip, std::int32_t port) {
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    if (connected_ || connecting_ || !socket_) return false;
    serverIP_ = ip;
    serverPort_ = port;
    try {
      if (port < 0 || port > 65535) throw std::out_of_range("port out of range: " + std::to_string(port));
      SetSocketTimeOuts(*socket_, kSocketTimeOutMs);
      connecting_ = true;
      // Resolution runs off the main thread; a literal IPv4 address resolves to itself.
      resolver_.async_resolve(
          asio::ip::tcp::v4(), serverIP_, std::to_string(port), asio::ip::resolver_base::numeric_service,
          [self = shared_from_this()](std::error_code ec, asio::ip::tcp::resolver::results_type results) {
            self->Resolved(ec, results);
          });
    } catch (const std::exception& e) {
      connecting_ = false;
      failure = e.what();
    }
  }
  if (!failure.empty()) Error(failure);
  return true;
}

void TcpClient::Resolved(std::error_code ec, const asio::ip::tcp::resolver::results_type& results) {
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    if (!socket_) {
      engine::log::Info("socket is null");
      return;
    }
    if (ec || results.empty()) {
      connecting_ = false;
      failure = ec ? ec.message() : "no address";
    } else {
      try {
        const asio::ip::tcp::endpoint endpoint = results.begin()->endpoint();
        engine::log::Info("begin connect：{}", serverPort_);
        socket_->async_connect(endpoint,
                               [self = shared_from_this()](std::error_code e) { self->socketConnected(e); });
      } catch (const std::exception& e) {
        connecting_ = false;
        failure = e.what();
      }
    }
  }
  if (!failure.empty()) Error(failure);
}

void TcpClient::socketConnected(std::error_code ec) {
  engine::log::Info("socket connected begin");
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    if (!socket_) {
      engine::log::Info("socket is null");
      return;
    }
    connecting_ = false;
    if (ec) {
      failure = ec.message();
    } else {
      try {
        connected_ = true;
        // Sends are first tried at once on the sending thread (Queue); a full kernel buffer must then
        // answer "would block" instead of stopping that thread.
        socket_->non_blocking(true);
        BeginReceive(std::make_shared<std::vector<std::uint8_t>>(kMaxPacketSize));
        // Raised before this lock is released, so that an authentication reply completing on another
        // worker cannot overtake it.
        auto context = context_.lock();
        const bool gameServer = context && context->GetServerStatus() == ServerStatus::Auth;
        events::Connected(gameServer ? "game" : "login", serverIP_, serverPort_);
        if (gameServer) {
          engine::log::Info("is in gate server");
          context->RaiseLuaEvent(framework::MsgId(framework::LuaEvent::ValidateSuccess), "");
        }
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
  }
  if (!failure.empty()) Error(failure);
}

void TcpClient::BeginReceive(const Buffer& buffer) {
  socket_->async_read_some(asio::buffer(*buffer),
                           [self = shared_from_this(), buffer](std::error_code ec, std::size_t n) {
                             self->socketReceived(buffer, ec, n);
                           });
}

void TcpClient::socketReceived(const Buffer& buffer, std::error_code ec, std::size_t n) {
  ClearSendStamp();
  ServerStatus status{};
  std::shared_ptr<NetContext> context;
  {
    std::lock_guard lock(mutex_);
    if (!socket_) {
      engine::log::Info("socket is null");
      return;
    }
    // Error codes are not examined: a closed, reset or failed connection reads as no bytes.
    if (socket_->is_open() && n >= 1 && buffer) {
      context = context_.lock();
      if (!context) return;
      // The state is read (and a game connection's first chunk moves it on) under this client's lock:
      // a replacement disconnects this client under the same lock before it changes the state.
      status = context->GetServerStatus();
      if (status == ServerStatus::Auth) context->SetServerStatus(ServerStatus::Normal);
    }
  }
  if (!context) {
    Error("data is error!");
    return;
  }
  try {
    if (!Dispatch(*context, status, buffer->data(), n)) return;
    {
      std::lock_guard lock(mutex_);
      // The login handshake may have replaced this client while its reader ran.
      if (!socket_) return;
      auto queue = MsgQueue::Current();
      const bool full = queue && queue->HoldBack([weak = weak_from_this(), buffer] {
        if (auto self = weak.lock()) self->ResumeReceive(buffer);
      });
      if (!full) {
        BeginReceive(buffer);
        return;
      }
      receiveHeldBack_ = true;
    }
    engine::log::Info("receive paused: queue full");
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

void TcpClient::ResumeReceive(const Buffer& buffer) {
  try {
    {
      std::lock_guard lock(mutex_);
      // A client replaced while held back stays quiet; a second resume finds its receive outstanding.
      if (!socket_ || !receiveHeldBack_) return;
      receiveHeldBack_ = false;
      BeginReceive(buffer);
    }
    engine::log::Info("receive resumed");
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

bool TcpClient::Dispatch(NetContext& context, ServerStatus status, const std::uint8_t* data, std::size_t n) {
  switch (status) {
    case ServerStatus::Validate:
      if (!validatePacket_) validatePacket_ = std::make_unique<ValidatePacket>(context_);
      if (!validatePacket_->WriteData(data, n)) return EndConnection(validatePacket_->Failure());
      return true;
    case ServerStatus::Auth:
      if (!authPacket_) authPacket_ = std::make_unique<AuthPacket>(context_);
      if (!authPacket_->WriteData(data, n)) return EndConnection(authPacket_->Failure());
      if (normalPacket_) normalPacket_->Reset();
      return true;
    case ServerStatus::Normal:
      if (!normalPacket_) normalPacket_ = std::make_unique<NormalPacket>();
      if (!normalPacket_->WriteData(data, 0, n)) {
        // The stream has lost its frame boundaries; nothing later on it can be read.
        engine::log::Warning("frame header rejected, connection to {} closed", RemoteIP());
        return EndConnection("data is error!");
      }
      return true;
  }
  return true;
}

bool TcpClient::EndConnection(std::string_view text) {
  Disconnect();
  Error(text);
  return false;
}

bool TcpClient::SendData(std::string_view data) {
  std::vector<std::uint8_t> bytes(data.begin(), data.end());
  std::lock_guard lock(mutex_);
  if (!socket_ || !connected_ || sendFailed_) return false;
  lastSendDataTicks_ = UnixSecondsNow();
  lastSendSteady_ = Nanoseconds(now_());
  return Queue(std::move(bytes));
}

bool TcpClient::SendBytes(std::vector<std::uint8_t> bytesData) {
  std::lock_guard lock(mutex_);
  if (!socket_ || !connected_ || sendFailed_) return false;
  return Queue(std::move(bytesData));
}

bool TcpClient::Queue(std::vector<std::uint8_t> bytes) {
  try {
    // A frame's sends wait for its end and go out in one write (FlushFrameSends).
    if (flushAtFrameEnd_) {
      sendQueue_.push_back(std::move(bytes));
      return true;
    }
    if (sending_ == 0 && sendQueue_.empty() &&
        engine::Engine::AtEndOfThisFrame([self = shared_from_this()] { self->FlushFrameSends(); })) {
      flushAtFrameEnd_ = true;
      sendQueue_.push_back(std::move(bytes));
      return true;
    }
    if (sending_ == 0 && sendQueue_.empty()) {
      // Nothing ahead of it: written at once on this thread, without waiting for a worker. Whatever the
      // kernel does not take now (or a failure) goes the asynchronous way, which reports failures.
      std::error_code ec;
      const std::size_t written = socket_->write_some(asio::buffer(bytes), ec);
      if (!ec && written == bytes.size()) return true;
      bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(written));
    }
    sendQueue_.push_back(std::move(bytes));
    if (sending_ == 0) BeginSend();
  } catch (const std::exception& e) {
    engine::log::Error(e.what());
  }
  return true;
}

void TcpClient::FlushFrameSends() {
  std::lock_guard lock(mutex_);
  WriteGathered();
}

void TcpClient::WriteGathered() {
  if (!flushAtFrameEnd_) return;
  flushAtFrameEnd_ = false;
  if (!socket_ || sending_ > 0 || sendQueue_.empty()) return;
  try {
    // Written at once on this thread as far as the kernel takes them; the rest the asynchronous way,
    // which reports failures.
    const std::size_t count = std::min(sendQueue_.size(), kMaxGatheredSends);
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      buffers.push_back(asio::buffer(sendQueue_[i]));
    std::error_code ec;
    std::size_t written = socket_->write_some(buffers, ec);
    if (!ec) {
      while (!sendQueue_.empty() && written >= sendQueue_.front().size()) {
        written -= sendQueue_.front().size();
        sendQueue_.pop_front();
      }
      if (written > 0)
        sendQueue_.front().erase(sendQueue_.front().begin(),
                                 sendQueue_.front().begin() + static_cast<std::ptrdiff_t>(written));
    }
    if (!sendQueue_.empty()) BeginSend();
  } catch (const std::exception& e) {
    engine::log::Error(e.what());
  }
}

void TcpClient::BeginSend() {
  // Everything queued goes out in one gathered write: a burst of requests costs one completion instead
  // of one per request. Sends queued meanwhile wait for the next write; deque growth at the back leaves
  // the buffers in flight where they are.
  const std::size_t count = std::min(sendQueue_.size(), kMaxGatheredSends);
  std::vector<asio::const_buffer> buffers;
  buffers.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    buffers.push_back(asio::buffer(sendQueue_[i]));
  sending_ = count;
  asio::async_write(*socket_, std::move(buffers),
                    [self = shared_from_this()](std::error_code ec, std::size_t) { self->SocketSended(ec); });
}

void TcpClient::SocketSended(std::error_code ec) {
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    if (!socket_) return;
    if (ec) {
      // The rest of the queue would fail the same way, and a later send would follow a hole in the
      // stream: everything queued is dropped, later sends are refused, and the script hears of it once.
      sendQueue_.clear();
      sending_ = 0;
      sendFailed_ = true;
      failure = "socket closed!";
    } else {
      try {
        sendQueue_.erase(sendQueue_.begin(), sendQueue_.begin() + static_cast<std::ptrdiff_t>(sending_));
        sending_ = 0;
        if (!sendQueue_.empty()) BeginSend();
      } catch (const std::exception& e) {
        sending_ = 0;
        failure = e.what();
      }
    }
  }
  if (!failure.empty()) Error(failure);
}

void TcpClient::Disconnect() {
  std::lock_guard lock(mutex_);
  if (!socket_) return;
  // Sends made earlier in the frame leave before the connection closes, as they would have unwaited.
  if (connected_) WriteGathered();
  if (connected_) events::Closed(serverIP_, serverPort_);
  connected_ = false;
  connecting_ = false;
  resolver_.cancel();
  std::error_code ignored;
  socket_->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_->close(ignored);
  socket_.reset();
  sendQueue_.clear();
  sending_ = 0;
}

void TcpClient::Destroy() {
  engine::log::Info("TCPClient Destroy");
}

void TcpClient::Error(std::string_view data) {
  ReportNetworkError(data);
}

bool TcpClient::SendTimeOut() {
  std::int64_t stamp = lastSendSteady_.load();
  if (stamp == kNoStamp) return false;
  if (std::chrono::nanoseconds(Nanoseconds(now_()) - stamp) < kSendTimeOut) return false;
  // A receive or a newer send may have replaced the stamp meanwhile; then this one is not due.
  if (!lastSendSteady_.compare_exchange_strong(stamp, kNoStamp)) return false;
  lastSendDataTicks_ = 0;
  return true;
}

void TcpClient::ClearSendStamp() {
  lastSendDataTicks_ = 0;
  lastSendSteady_ = kNoStamp;
}

std::string TcpClient::RemoteIP() const {
  std::lock_guard lock(mutex_);
  return serverIP_;
}

void TcpClient::SetRemoteIP(std::string ip) {
  std::lock_guard lock(mutex_);
  serverIP_ = std::move(ip);
}

std::int32_t TcpClient::RemotePort() const {
  std::lock_guard lock(mutex_);
  return serverPort_;
}

void TcpClient::SetRemotePort(std::int32_t port) {
  std::lock_guard lock(mutex_);
  serverPort_ = port;
}

bool TcpClient::HasSocket() const {
  std::lock_guard lock(mutex_);
  return socket_.has_value();
}

}  // namespace net

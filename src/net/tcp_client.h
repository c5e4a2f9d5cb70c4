#pragma once
// One persistent TCP connection (to the login server or to a game server) and its receive loop.
//
// The client owns its socket, its receive buffer and the three readers of the connection states; the
// network manager replaces the whole client for every new connection, so each connection starts its
// readers afresh. Connect, SendData, SendBytes and Disconnect are called from the main thread (and from
// the login handshake on a worker); every completion runs on a socket worker thread (IoThreads).
//
// Threads. mutex_ guards the socket and everything the socket operations share (resolver, send queue);
// completions take it only to check that the socket is still there and to start the next operation, and
// never hold it while a reader runs, because the login handshake replaces (and so disconnects) the very
// client whose reader is running. Pending operations hold the client through shared_from_this, so a
// client dropped by the manager stays alive until its last completion has run; after Disconnect those
// completions stop at "socket is null".
//
// Sends are written in the order they were made, one at a time, so that two frames never interleave on
// the wire when the kernel takes a write in parts. Sends made during a frame on its thread (the scripts'
// requests) are gathered and written together when the frame ends (engine::Engine::AtEndOfThisFrame):
// one write, and one wake-up of the server, for a frame's requests instead of one each, which is what a
// burst of requests cost most where the client and the server's side of the socket share few cores. A
// send from anywhere else with nothing ahead of it is written at once on the calling thread (the socket
// is non-blocking). What the kernel does not take, and what queues up while a write is in flight, goes
// out together in the next asynchronous (gathered) write; Disconnect first writes what the frame
// gathered. A failed write
// ends sending on the connection: the queued rest is dropped, later sends return false, and the script hears
// "socket closed!" once.
//
// A reader that finds the server's bytes unusable (a refused login, a short authentication reply, a
// frame header out of range) ends the connection: the socket is closed and the network script receives
// one error with the reader's text.
//
// Backpressure. After handing a chunk to its reader the receive loop asks the current received-message
// queue whether it is full (MsgQueue::HoldBack); if so it starts no new receive until the main thread's
// drain resumes it ("receive paused: queue full", "receive resumed"). The unread bytes wait in the
// kernel's socket buffer, and TCP flow control slows the server; nothing is dropped.
//
// SendTimeOut measures on the steady clock given at creation (the real one unless a test gives its own).

#include <asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "net/auth_packet.h"
#include "net/normal_packet.h"
#include "net/validate_packet.h"

namespace net {

class NetContext;

class TcpClient : public std::enable_shared_from_this<TcpClient> {
 public:
  // Seconds without any received chunk after a text send before SendTimeOut reports a time-out.
  static constexpr std::chrono::seconds kSendTimeOut{11};
  // The socket receive and send time-outs set on every connect.
  static constexpr int kSocketTimeOutMs = 5000;

  // Reads the steady clock; may be called on any thread.
  using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

  // A client with an open IPv4 socket, reporting to `context` (the network manager's shared state), that
  // measures SendTimeOut with `now` (std::chrono::steady_clock::now when empty).
  static std::shared_ptr<TcpClient> Create(std::weak_ptr<NetContext> context, SteadyNow now = {});
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Starts resolving ip and connecting to it at port. False, doing nothing, when already connected (or
  // connecting) or disconnected; otherwise true, also when the connect could not start (that failure
  // reaches the network script).
  bool Connect(std::string ip, std::int32_t port);
  // Queues the text's bytes for sending; false when not connected or after a failed write. Stamps
  // LastSendDataTicks.
  bool SendData(std::string_view data);
  bool SendBytes(std::vector<std::uint8_t> bytesData);
  // Closes and forgets the socket; pending completions then stop at "socket is null".
  void Disconnect();
  void Destroy();
  // Reports a connection error to the network script.
  void Error(std::string_view data);
  // True once kSendTimeOut has passed since the last text send without a chunk received since; clears
  // the stamp then.
  bool SendTimeOut();

  std::string RemoteIP() const;
  void SetRemoteIP(std::string ip);
  std::int32_t RemotePort() const;
  void SetRemotePort(std::int32_t port);
  // Unix seconds of the last text send; 0 once a chunk has been received since.
  std::int64_t LastSendDataTicks() const { return lastSendDataTicks_.load(); }
  bool Connected() const { return connected_.load(); }
  bool HasSocket() const;

 private:
  TcpClient(std::weak_ptr<NetContext> context, SteadyNow now);

  using Buffer = std::shared_ptr<std::vector<std::uint8_t>>;

  void Resolved(std::error_code ec, const asio::ip::tcp::resolver::results_type& results);
  void socketConnected(std::error_code ec);
  void socketReceived(const Buffer& buffer, std::error_code ec, std::size_t n);
  // Called by the queue's drain on a receive that socketReceived held back.
  void ResumeReceive(const Buffer& buffer);
  void SocketSended(std::error_code ec);
  // Both called with mutex_ held.
  void BeginReceive(const Buffer& buffer);
  void BeginSend();
  bool Queue(std::vector<std::uint8_t> bytes);
  // The frame's gathered sends, at its end: written at once as far as the kernel takes them, the rest by
  // BeginSend. WriteGathered with mutex_ held.
  void FlushFrameSends();
  void WriteGathered();
  // Hands one chunk to the reader of `status`; false when the reader ended the connection.
  bool Dispatch(NetContext& context, ServerStatus status, const std::uint8_t* data, std::size_t n);
  // Closes the connection and gives the network script `text`; false, for Dispatch to return.
  bool EndConnection(std::string_view text);
  void ClearSendStamp();

  // The most queued sends one gathered write takes.
  static constexpr std::size_t kMaxGatheredSends = 256;
  static constexpr std::int64_t kNoStamp = std::numeric_limits<std::int64_t>::min();

  const std::weak_ptr<NetContext> context_;
  const SteadyNow now_;
  // guards socket_, resolver_, sendQueue_, sending_, flushAtFrameEnd_, connecting_, sendFailed_,
  // receiveHeldBack_, serverIP_, serverPort_
  mutable std::mutex mutex_;
  std::optional<asio::ip::tcp::socket> socket_;
  asio::ip::tcp::resolver resolver_;
  std::deque<std::vector<std::uint8_t>> sendQueue_;  // the first sending_ entries are being written
  std::size_t sending_ = 0;
  bool flushAtFrameEnd_ = false;  // sendQueue_ holds the frame's sends, written when it ends
  bool connecting_ = false;
  bool sendFailed_ = false;       // a write failed: the rest was dropped and sends are refused
  bool receiveHeldBack_ = false;  // no receive outstanding until the queue's drain resumes it
  std::string serverIP_;
  std::int32_t serverPort_ = 0;

  // Readers, created on first use; only the receive loop (one completion at a time) touches them.
  std::unique_ptr<ValidatePacket> validatePacket_;
  std::unique_ptr<AuthPacket> authPacket_;
  std::unique_ptr<NormalPacket> normalPacket_;

  std::atomic<std::int64_t> lastSendDataTicks_{0};
  // The same moment on now_'s clock, which SendTimeOut measures with (nanoseconds since its epoch), or
  // kNoStamp.
  std::atomic<std::int64_t> lastSendSteady_{kNoStamp};
  std::atomic<bool> connected_{false};
};

}  // namespace net

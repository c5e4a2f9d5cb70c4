#pragma once
// The received-message queue between the socket workers and the main thread.
//
// NetMsgBehaviour owns one queue and makes it the current one while it lives; the readers and the TCP
// client, on worker threads, reach it only through QueueReceived and ReportNetworkError below, which
// hold a shared reference for the duration of the push, so a queue never disappears under a worker.
// Entries arriving while no queue is current are dropped with a warning.
//
// One ordered channel. Besides game messages and connection errors the queue carries actions: steps a
// worker needs run on the main thread (the Lua events ValidateSuccess and AuthSuccess). A drain runs them
// in their place among the messages, so the scripts see network events in the order they were raised:
// an AuthSuccess before the pushes that followed it, a ValidateSuccess before the connection's error.
//
// Backpressure. The queue refuses nothing; instead it keeps the connection from reading faster than the
// main thread drains. It counts its bytes (each entry's content plus kEntryOverhead); a TCP client that
// finds the count at or above the high-water mark after handing over a chunk asks HoldBack to keep a
// resume call and starts no new receive, so the kernel's socket buffer fills and TCP flow control slows
// the server. Once a drain leaves fewer bytes than the low-water mark, the kept calls run (on the
// draining thread, after the lock is released) and receiving starts again. An entry stays counted until
// it has been delivered: a drain that a failing script function ends early puts the rest back still
// counted, so a script that fails on every message cannot let the connection read on. One receive adds
// at most one receive buffer's worth of frames, so the count stays below the high-water mark plus what
// one receive can complete.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "net/msg_info.h"

namespace net {

class MsgQueue {
 public:
  // Counted for every entry besides its content: the entry itself and its content's allocation.
  static constexpr std::size_t kEntryOverhead = 64;
  static constexpr std::size_t kHighWaterMark = 16u << 20;
  static constexpr std::size_t kLowWaterMark = kHighWaterMark / 2;

  // A held-back receive, started again by the drain that goes below the low-water mark.
  using Resume = std::function<void()>;
  // A main-thread step queued in order with the messages.
  using Action = std::function<void()>;
  // Receives one message or connection error during a drain, on the draining thread.
  using Deliver = std::function<void(MsgInfo&)>;

  // Queues a game message with a copy of the first contentLength bytes of content.
  void PushMsg(std::int32_t msgType, std::int32_t moduleID, std::int32_t msgID, std::int32_t code,
               const std::uint8_t* content, std::size_t contentLength);
  void Push(MsgInfo info);
  // Queues a connection error: code -1, type, module and message 0, the text's UTF-8 bytes as content.
  void OnNetworkError(std::string_view data);

  // Queues an action to run on the draining thread after everything queued before it.
  void PushAction(Action action);

  // Hands everything queued so far to `deliver`, in order, running queued actions in their place; entries
  // queued meanwhile wait for the next drain. When `deliver` or an action throws, the entries before it
  // and the failing one count as delivered, the rest go back to the front of the queue (still counted),
  // and the exception propagates. Held-back receives resume once the delivered entries leave the count
  // below the low-water mark. Main thread only; the lock is not held while `deliver` runs.
  void Drain(const Deliver& deliver);
  // Everything queued so far, in order, through Drain (actions run).
  std::vector<MsgInfo> TakeAll();
  // Puts entries back in front of anything queued since, counting them again.
  void PutBack(std::vector<MsgInfo> entries);
  std::size_t Size() const;

  // Bytes queued now, and the most there have been since the queue was made.
  std::size_t Bytes() const;
  std::size_t PeakBytes() const;
  // The marks, in counted bytes; lowWater is clamped to highWater. Small marks are for tests.
  void SetMarks(std::size_t highWater, std::size_t lowWater);
  // True, keeping `resume`, when the queue is at or above its high-water mark: the caller then starts no
  // receive until `resume` runs. False, keeping nothing, otherwise. The check and the keeping are one
  // step under the lock, so a drain cannot slip between them and leave a receive held back for good.
  bool HoldBack(Resume resume);
  // Runs every kept resume call now; for a queue that stops being current, so that no client stays
  // held back by a queue nobody drains.
  void ReleaseHeldBack();

  // The queue of the live NetMsgBehaviour, or null.
  static std::shared_ptr<MsgQueue> Current();
  // Makes `queue` current; receives held back by the queue it replaces resume.
  static void SetCurrent(std::shared_ptr<MsgQueue> queue);
  // Clears the current queue only when it is `queue` (a newer owner may have replaced it); receives held
  // back by `queue` resume either way.
  static void ClearCurrent(MsgQueue* queue);

 private:
  struct Entry {
    MsgInfo info;
    Action action;  // set for an action, which has no message
  };
  static std::size_t Counted(const MsgInfo& info) { return info.content.size() + kEntryOverhead; }
  void PushEntry(Entry entry);
  // Subtracts what a drain delivered, puts its undelivered rest back, and resumes when that allows it.
  void Settle(std::deque<Entry>& batch, std::size_t delivered, std::size_t deliveredBytes);
  // Both called with mutex_ held.
  void Added(std::size_t bytes);
  std::vector<Resume> ReleasableLocked();

  mutable std::mutex mutex_;  // guards every field below: workers push and hold back, the main thread takes
  std::deque<Entry> list_;
  std::size_t bytes_ = 0;
  std::size_t peakBytes_ = 0;
  std::size_t highWater_ = kHighWaterMark;
  std::size_t lowWater_ = kLowWaterMark;
  std::vector<Resume> heldBack_;
};

// Worker-side entry points: push onto the current queue, or drop with a warning when there is none.
void QueueReceived(MsgInfo info);
void ReportNetworkError(std::string_view text);

}  // namespace net

#pragma once
// The received-message queue between the socket workers and the main thread.
//
// NetMsgBehaviour owns one queue and makes it the current one while it lives; the readers and the TCP
// client, on worker threads, reach it only through QueueReceived and ReportNetworkError below, which
// hold a shared reference for the duration of the push, so a queue never disappears under a worker.
// Entries arriving while no queue is current are dropped with a warning.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "net/msg_info.h"

namespace net {

class MsgQueue {
 public:
  // Queues a game message with a copy of the first contentLength bytes of content.
  void PushMsg(std::int32_t msgType, std::int32_t moduleID, std::int32_t msgID, std::int32_t code,
               const std::uint8_t* content, std::size_t contentLength);
  void Push(MsgInfo info);
  // Queues a connection error: code -1, type, module and message 0, the text's UTF-8 bytes as content.
  void OnNetworkError(std::string_view data);

  // Everything queued so far, in order; the queue is empty afterwards.
  std::vector<MsgInfo> TakeAll();
  // Puts entries that were taken but not delivered back in front of anything queued since.
  void PutBack(std::vector<MsgInfo> entries);
  std::size_t Size() const;

  // The queue of the live NetMsgBehaviour, or null.
  static std::shared_ptr<MsgQueue> Current();
  static void SetCurrent(std::shared_ptr<MsgQueue> queue);
  // Clears the current queue only when it is `queue` (a newer owner may have replaced it).
  static void ClearCurrent(const MsgQueue* queue);

 private:
  mutable std::mutex mutex_;  // guards list_: workers push, the main thread takes
  std::deque<MsgInfo> list_;
};

// Worker-side entry points: push onto the current queue, or drop with a warning when there is none.
void QueueReceived(MsgInfo info);
void ReportNetworkError(std::string_view text);

}  // namespace net

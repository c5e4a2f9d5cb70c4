#include "net/msg_queue.h"

#include <iterator>

#include "engine/log.h"

namespace net {
namespace {

std::mutex currentMutex;  // guards current
std::shared_ptr<MsgQueue> current;

}  // namespace

void MsgQueue::PushMsg(std::int32_t msgType, std::int32_t moduleID, std::int32_t msgID, std::int32_t code,
                       const std::uint8_t* content, std::size_t contentLength) {
  MsgInfo info;
  info.code = code;
  info.msgType = msgType;
  info.moduleID = moduleID;
  info.msgID = msgID;
  if (content && contentLength > 0) info.content.assign(content, content + contentLength);
  Push(std::move(info));
}

void MsgQueue::Push(MsgInfo info) {
  std::lock_guard lock(mutex_);
  list_.push_back(std::move(info));
}

void MsgQueue::OnNetworkError(std::string_view data) {
  MsgInfo info;
  info.code = MsgInfo::kNetworkErrorCode;
  info.content.assign(data.begin(), data.end());
  Push(std::move(info));
}

std::vector<MsgInfo> MsgQueue::TakeAll() {
  std::lock_guard lock(mutex_);
  std::vector<MsgInfo> out(std::make_move_iterator(list_.begin()), std::make_move_iterator(list_.end()));
  list_.clear();
  return out;
}

void MsgQueue::PutBack(std::vector<MsgInfo> entries) {
  std::lock_guard lock(mutex_);
  list_.insert(list_.begin(), std::make_move_iterator(entries.begin()),
               std::make_move_iterator(entries.end()));
}

std::size_t MsgQueue::Size() const {
  std::lock_guard lock(mutex_);
  return list_.size();
}

std::shared_ptr<MsgQueue> MsgQueue::Current() {
  std::lock_guard lock(currentMutex);
  return current;
}

void MsgQueue::SetCurrent(std::shared_ptr<MsgQueue> queue) {
  std::lock_guard lock(currentMutex);
  current = std::move(queue);
}

void MsgQueue::ClearCurrent(const MsgQueue* queue) {
  std::lock_guard lock(currentMutex);
  if (current.get() == queue) current.reset();
}

void QueueReceived(MsgInfo info) {
  if (auto queue = MsgQueue::Current()) {
    queue->Push(std::move(info));
    return;
  }
  engine::log::Warning("no NetMsgBehaviour, game message dropped: module {} message {}", info.moduleID,
                       info.msgID);
}

void ReportNetworkError(std::string_view text) {
  if (auto queue = MsgQueue::Current()) {
    queue->OnNetworkError(text);
    return;
  }
  engine::log::Warning("no NetMsgBehaviour, network error dropped: {}", text);
}

}  // namespace net

/*
 * Carries entries from the threads that push them to the thread that drains them. QueueReceived
 * and ReportNetworkError look up the current queue and push under its lock; Drain swaps the whole
 * list out, runs it unlocked, and leaves Settle to correct the byte count and put back what did
 * not run. That count also decides when a receive is held back and when its resume call runs.
 * currentMutex guards only the pointer and mutex_ one queue's contents; no function here holds
 * both.
 */
#include "net/msg_queue.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/log.h"
#include "net/net_events.h"

namespace net {
namespace {

std::mutex currentMutex;  // guards current
std::shared_ptr<MsgQueue> current;

void RunAll(std::vector<MsgQueue::Resume>& calls) {
  for (auto& call : calls)
    if (call) call();
}

}  // namespace

void MsgQueue::PushMsg(std::int32_t msgType, std::int32_t moduleID, std::int32_t msgID, std::int32_t code,
                       const std::uint8_t* content, std::size_t contentLength) {
  MsgInfo info;
  info.code = code;
  info.msgType = msgType;
  info.moduleID = moduleID;
  info.msgID = msgID;
  // Null or zero-length content leaves the body empty; the entry still counts for kEntryOverhead,
  // 64 bytes.
  if (content && contentLength > 0) info.content.assign(content, content + contentLength);
  Push(std::move(info));
}

void MsgQueue::Push(MsgInfo info) {
  PushEntry({std::move(info), {}});
}

void MsgQueue::PushAction(Action action) {
  PushEntry({{}, std::move(action)});
}

void MsgQueue::PushEntry(Entry entry) {
  // Measured before the entry is moved into the list, which would leave its content empty here.
  const std::size_t counted = Counted(entry.info);
  std::lock_guard lock(mutex_);
  list_.push_back(std::move(entry));
  Added(counted);
}

void MsgQueue::OnNetworkError(std::string_view data) {
  MsgInfo info;
  info.code = MsgInfo::kNetworkErrorCode;
  info.content.assign(data.begin(), data.end());
  Push(std::move(info));
}

void MsgQueue::Added(std::size_t bytes) {
  bytes_ += bytes;
  peakBytes_ = std::max(peakBytes_, bytes_);
}

void MsgQueue::Drain(const Deliver& deliver) {
  std::deque<Entry> batch;
  {
    std::lock_guard lock(mutex_);
    // Most frames find nothing; they need neither a batch nor a settlement.
    if (list_.empty()) return;
    // bytes_ stays as it is, so HoldBack still sees the batch's bytes while it is being delivered.
    batch.swap(list_);
  }
  std::size_t delivered = 0;
  std::size_t deliveredBytes = 0;
  try {
    for (; delivered < batch.size(); ++delivered) {
      // The size is read before delivery because `deliver` may move the content out, as TakeAll
      // does.
      Entry& entry = batch[delivered];
      // Counted as delivered before it runs: a failing entry is not delivered again.
      deliveredBytes += Counted(entry.info);
      if (entry.action) {
        entry.action();
      } else {
        deliver(entry.info);
      }
    }
  } catch (...) {
    // The throw skipped the loop's increment, so `delivered` still indexes the failing entry: with
    // five entries and a throw at index 2, entries 3 and 4 go back.
    Settle(batch, delivered + 1, deliveredBytes);
    throw;
  }
  Settle(batch, delivered, deliveredBytes);
}

void MsgQueue::Settle(std::deque<Entry>& batch, std::size_t delivered, std::size_t deliveredBytes) {
  std::vector<Resume> resume;
  {
    std::lock_guard lock(mutex_);
    bytes_ -= deliveredBytes;
    if (delivered < batch.size()) {
      // In front of anything pushed meanwhile, to keep the order. These bytes were never
      // subtracted, so Added is not called.
      list_.insert(list_.begin(),
                   std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(delivered)),
                   std::make_move_iterator(batch.end()));
    }
    resume = ReleasableLocked();
  }
  // Outside the lock: a resume call takes its client's lock, and a client holds that lock while it asks
  // HoldBack.
  RunAll(resume);
}

std::vector<MsgInfo> MsgQueue::TakeAll() {
  std::vector<MsgInfo> out;
  Drain([&out](MsgInfo& info) { out.push_back(std::move(info)); });
  return out;
}

std::vector<MsgQueue::Resume> MsgQueue::ReleasableLocked() {
  // Zero bytes release even with a low mark of 0, which no count is below. At the default mark,
  // 8388608 bytes still hold and 8388607 release.
  if (heldBack_.empty() || (bytes_ != 0 && bytes_ >= lowWater_)) return {};
  return std::exchange(heldBack_, {});
}

void MsgQueue::PutBack(std::vector<MsgInfo> entries) {
  std::size_t counted = 0;
  for (const auto& e : entries)
    counted += Counted(e);
  std::lock_guard lock(mutex_);
  // Blank entries are inserted once and filled by index, which keeps the order; the lock hides
  // them from a drain until then.
  list_.insert(list_.begin(), entries.size(), Entry{});
  for (std::size_t i = 0; i < entries.size(); ++i)
    list_[i].info = std::move(entries[i]);
  Added(counted);
}

std::size_t MsgQueue::Size() const {
  std::lock_guard lock(mutex_);
  return list_.size();
}

std::size_t MsgQueue::Bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t MsgQueue::PeakBytes() const {
  std::lock_guard lock(mutex_);
  return peakBytes_;
}

void MsgQueue::SetMarks(std::size_t highWater, std::size_t lowWater) {
  std::vector<Resume> resume;
  {
    std::lock_guard lock(mutex_);
    highWater_ = highWater;
    lowWater_ = std::min(lowWater, highWater);
    // A raised low mark may already be met, so kept calls need not wait for a drain.
    resume = ReleasableLocked();
  }
  RunAll(resume);
}

bool MsgQueue::HoldBack(Resume resume) {
  std::lock_guard lock(mutex_);
  if (bytes_ < highWater_) return false;
  heldBack_.push_back(std::move(resume));
  return true;
}

void MsgQueue::ReleaseHeldBack() {
  std::vector<Resume> resume;
  {
    std::lock_guard lock(mutex_);
    resume = std::exchange(heldBack_, {});
  }
  RunAll(resume);
}

std::shared_ptr<MsgQueue> MsgQueue::Current() {
  std::lock_guard lock(currentMutex);
  return current;
}

void MsgQueue::SetCurrent(std::shared_ptr<MsgQueue> queue) {
  // Taken before the move empties `queue`; setting the same queue again must not release its
  // receives.
  const MsgQueue* const fresh = queue.get();
  std::shared_ptr<MsgQueue> replaced;
  {
    std::lock_guard lock(currentMutex);
    replaced = std::exchange(current, std::move(queue));
  }
  if (replaced && replaced.get() != fresh) replaced->ReleaseHeldBack();
}

void MsgQueue::ClearCurrent(MsgQueue* queue) {
  {
    std::lock_guard lock(currentMutex);
    if (current.get() == queue) current.reset();
  }
  if (queue) queue->ReleaseHeldBack();
}

void QueueReceived(MsgInfo info) {
  // Raised before the push moves `info` away, and also for a message that is then dropped.
  events::FrameReceived(static_cast<std::uint16_t>(info.moduleID), static_cast<std::uint16_t>(info.msgID),
                        info.code, info.content.size());
  if (auto queue = MsgQueue::Current()) {
    queue->Push(std::move(info));
    return;
  }
  engine::log::Warning("no NetMsgBehaviour, game message dropped: module {} message {}", info.moduleID,
                       info.msgID);
}

void ReportNetworkError(std::string_view text) {
  events::Error(text);
  if (auto queue = MsgQueue::Current()) {
    queue->OnNetworkError(text);
    return;
  }
  engine::log::Warning("no NetMsgBehaviour, network error dropped: {}", text);
}

}  // namespace net

#pragma once
// Helpers of the network tests: what the socket workers hand over, collected with a bounded wait.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/msg_info.h"
#include "net/msg_queue.h"
#include "net/net_context.h"

namespace nettest {

using namespace std::chrono_literals;

// Lua events a NetContext raised, as the main thread would receive them.
class EventLog {
 public:
  void Attach(net::NetContext& context) {
    context.SetEventSink([this](std::uint16_t id, std::string content) {
      {
        std::lock_guard lock(mutex_);
        events_.emplace_back(id, std::move(content));
      }
      changed_.notify_all();
    });
  }
  std::vector<std::pair<std::uint16_t, std::string>> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool WaitForCount(std::size_t n, std::chrono::milliseconds limit = 5s) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return events_.size() >= n; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::pair<std::uint16_t, std::string>> events_;
};

// Makes a fresh received-message queue current for the test's lifetime.
class CurrentQueue {
 public:
  CurrentQueue() : queue_(std::make_shared<net::MsgQueue>()) { net::MsgQueue::SetCurrent(queue_); }
  ~CurrentQueue() { net::MsgQueue::ClearCurrent(queue_.get()); }
  CurrentQueue(const CurrentQueue&) = delete;
  CurrentQueue& operator=(const CurrentQueue&) = delete;
  net::MsgQueue& operator*() { return *queue_; }
  // Drops everything queued or taken so far.
  void Forget() {
    queue_->TakeAll();
    taken_.clear();
  }
  net::MsgQueue* operator->() { return queue_.get(); }

  // Takes entries until there are at least n (or the limit passes), polling the queue.
  std::vector<net::MsgInfo> TakeAtLeast(std::size_t n, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (taken_.size() < n && std::chrono::steady_clock::now() < deadline) {
      for (auto& e : queue_->TakeAll())
        taken_.push_back(std::move(e));
      if (taken_.size() < n) std::this_thread::sleep_for(1ms);
    }
    return taken_;
  }

 private:
  std::shared_ptr<net::MsgQueue> queue_;
  std::vector<net::MsgInfo> taken_;
};

inline std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
inline std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

}  // namespace nettest

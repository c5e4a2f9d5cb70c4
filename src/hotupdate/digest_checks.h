#pragma once
// Checks of fetched archives against their SHA-256 versions, off the main thread. Hashing a large
// update's bytes costs as much time as receiving them, and the frame loop is what receives them: done
// there, each check holds up the transfers and the frame. A check takes the bytes and the version over
// and keeps them; the download looks at its verdict on later frames and then takes the bytes back.
// A finished check wakes the engine's web requests, so a download waiting on them for its oldest
// archive sees the verdict at once instead of after the wait's time-out.
//
//   auto check = checks.Submit(channel.TakeBytes(), version);
//   ... later, on the main thread:
//   if (check->Done()) use(check->Matches() ? check->TakeBytes() : refetch());

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/joining_thread.h"

namespace hotupdate {

class DigestChecks {
 public:
  class Check {
   public:
    bool Done() const { return verdict_.load(std::memory_order_acquire) != kPending; }
    // Meaningful once Done().
    bool Matches() const { return verdict_.load(std::memory_order_acquire) == kMatch; }
    // The bytes handed in; only once Done(), or once the checks it came from are gone.
    std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }
    // The bytes it holds (the workers only read them, so the count may be read at any time).
    std::size_t Size() const { return bytes_.size(); }

   private:
    friend class DigestChecks;
    static constexpr int kPending = 0, kMatch = 1, kMismatch = 2;
    std::vector<std::uint8_t> bytes_;
    std::string version_;
    std::atomic<int> verdict_{kPending};
  };

  // Up to `threads` checks run at once; the threads start with the first check.
  explicit DigestChecks(std::size_t threads);
  // Waits for the checks running now; the queued ones are dropped undecided.
  ~DigestChecks();
  DigestChecks(const DigestChecks&) = delete;
  DigestChecks& operator=(const DigestChecks&) = delete;

  std::shared_ptr<Check> Submit(std::vector<std::uint8_t> bytes, std::string version);

 private:
  void Work();

  std::size_t threads_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::shared_ptr<Check>> queue_;
  bool stopping_ = false;
  std::vector<engine::JoiningThread> workers_;
};

}  // namespace hotupdate

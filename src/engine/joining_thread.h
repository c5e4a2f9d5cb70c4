#pragma once
// A thread that is joined when its owner goes, as std::jthread is, for the standard libraries that do not
// have std::jthread yet (the phone's libc++ has it only from LLVM 20 on). It carries no stop token: each
// owner here tells its thread to stop through its own flag under its own lock, before the join.

#include <concepts>
#include <thread>
#include <type_traits>
#include <utility>

namespace engine {

class JoiningThread {
 public:
  JoiningThread() noexcept = default;
  template <class Function, class... Args>
  requires(!std::same_as<std::remove_cvref_t<Function>, JoiningThread>) explicit JoiningThread(
      Function&& function, Args&&... args)
      : thread_(std::forward<Function>(function), std::forward<Args>(args)...) {}
  JoiningThread(JoiningThread&& other) noexcept = default;
  // The thread held before is joined first, as std::jthread does.
  JoiningThread& operator=(JoiningThread&& other) noexcept {
    if (this != &other) {
      Join();
      thread_ = std::move(other.thread_);
    }
    return *this;
  }
  JoiningThread(const JoiningThread&) = delete;
  JoiningThread& operator=(const JoiningThread&) = delete;
  ~JoiningThread() { Join(); }

  bool Joinable() const noexcept { return thread_.joinable(); }
  // Waits for the thread to end; nothing when there is none (or it was joined already).
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace engine

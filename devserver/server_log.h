#pragma once
// What a substitute server saw, one line per event, kept for tests and printed by the serve command.
// Thread-safe: the servers write from their own threads, tests read and wait from the main thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

class ServerLog {
 public:
  // Also hands every line to `echo` (for example the console), on the server's thread.
  void SetEcho(std::function<void(const std::string&)> echo);

  void Add(std::string line);
  std::vector<std::string> Lines() const;
  bool Contains(std::string_view line) const;
  std::size_t Count(std::string_view line) const;
  // Waits until some line equals `line`, at most `limit`; true when it came.
  bool WaitFor(std::string_view line, std::chrono::milliseconds limit) const;
  // Waits until there are at least `count` lines, at most `limit`.
  bool WaitForCount(std::size_t count, std::chrono::milliseconds limit) const;
  void Clear();

 private:
  mutable std::mutex mutex_;  // guards lines_ and echo_
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::function<void(const std::string&)> echo_;
};

}  // namespace devserver

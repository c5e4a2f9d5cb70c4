/*
 * Stores lines under one mutex and wakes waiting threads through a condition variable after each
 * addition. Lookups compare whole lines, so a prefix or fragment does not match.
 */
#include "devserver/server_log.h"

#include <algorithm>

namespace devserver {

void ServerLog::SetEcho(std::function<void(const std::string&)> echo) {
  std::lock_guard lock(mutex_);
  echo_ = std::move(echo);
}

void ServerLog::Add(std::string line) {
  {
    std::lock_guard lock(mutex_);
    // Runs before the move empties the line, and under the lock, so echoed order matches stored
    // order; the echo must not call back into this log, since the mutex is not recursive.
    if (echo_) echo_(line);
    lines_.push_back(std::move(line));
  }
  changed_.notify_all();
}

std::vector<std::string> ServerLog::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool ServerLog::Contains(std::string_view line) const {
  return Count(line) > 0;
}

std::size_t ServerLog::Count(std::string_view line) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

bool ServerLog::WaitFor(std::string_view line, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping, so a line already logged returns at once.
  return changed_.wait_for(lock, limit,
                           [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); });
}

bool ServerLog::WaitForCount(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return lines_.size() >= count; });
}

void ServerLog::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace devserver

/*
 * Hands out subids from a counter and keeps each login's secret and last used index in one map;
 * every method locks the same mutex.
 */
#include "devserver/login_registry.h"

namespace devserver {

std::string LoginRegistry::Issue(std::string secret) {
  std::lock_guard lock(mutex_);
  std::string subid = std::to_string(next_++);
  logins_[subid] = Login{std::move(secret), 0};
  return subid;
}

std::optional<std::string> LoginRegistry::SecretOf(const std::string& subid) const {
  std::lock_guard lock(mutex_);
  auto it = logins_.find(subid);
  if (it == logins_.end()) return std::nullopt;
  return it->second.secret;
}

bool LoginRegistry::UseIndex(const std::string& subid, std::uint64_t index) {
  std::lock_guard lock(mutex_);
  auto it = logins_.find(subid);
  // With lastIndex at 5, 5 and 4 fail and 6 passes; a new login starts at 0, so index 0 is
  // refused.
  if (it == logins_.end() || index <= it->second.lastIndex) return false;
  it->second.lastIndex = index;
  return true;
}

}  // namespace devserver

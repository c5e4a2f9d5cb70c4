#pragma once
// The logins the substitute login server has granted, shared with the substitute game server, which
// checks an authentication line against the secret of its subid. Thread-safe.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace devserver {

class LoginRegistry {
 public:
  // Records a login with its shared secret and returns its new subid (decimal text).
  std::string Issue(std::string secret);
  std::optional<std::string> SecretOf(const std::string& subid) const;
  // Accepts an index only when it is above every index this subid used before, so a recorded
  // authentication line cannot be replayed.
  bool UseIndex(const std::string& subid, std::uint64_t index);

 private:
  struct Login {
    std::string secret;
    std::uint64_t lastIndex = 0;
  };
  mutable std::mutex mutex_;  // guards logins_ and next_
  std::unordered_map<std::string, Login> logins_;
  std::uint64_t next_ = 10001;
};

}  // namespace devserver

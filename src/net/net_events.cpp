/*
 * Writes network activity as JSON lines and pairs incoming frames with the requests they answer.
 * RequestSent numbers a request and queues it under its module and message; FrameReceived takes
 * the front of that queue and turns the time between into a latency, or writes a push if nothing
 * waits there. The other events go straight through Write. A request has to be recorded before its
 * bytes are sent, or a fast reply would find no entry and read as a push.
 */
#include "net/net_events.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace net::events {
namespace {

struct Pending {
  std::uint64_t number = 0;
  double sentAt = 0;
  std::string module;
  std::string message;
};

std::mutex mutex_;                                      // guards everything below
std::FILE* out_ = nullptr;                              // the sink; nullptr when closed
bool ownsOut_ = false;                                  // opened here (a path), so closed here
std::uint64_t requests_ = 0;                            // requests numbered so far
std::size_t pendingCount_ = 0;                          // entries in pending_, across all keys
// No queue stays here empty: whoever takes the last entry erases the key, which is why
// ForgetOldestLocked may call front() unchecked.
std::map<std::uint32_t, std::deque<Pending>> pending_;  // by module ID << 16 | message ID

// A quick gate, read without the lock. Close may run right after the test, so WriteLocked checks
// out_ again under mutex_.
std::atomic<bool> enabled_{false};

double Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // The integer division cuts to whole microseconds: 5 s and 123456789 ns give 5.123456.
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec / 1000) / 1e6;
}

std::uint32_t Key(std::uint16_t moduleID, std::uint16_t msgID) {
  return (std::uint32_t{moduleID} << 16) | msgID;
}

// With mutex_ held. Microseconds are enough for latencies of a loopback server and keep lines short.
void WriteLocked(const nlohmann::ordered_json& line) {
  if (!out_) return;
  // Invalid UTF-8 is replaced instead of making dump throw, and newlines inside strings come out
  // escaped, so a record stays on one line.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

nlohmann::ordered_json Line(double t, std::string_view event) {
  return nlohmann::ordered_json{{"t", t}, {"event", event}};
}

void Write(std::string_view event, const nlohmann::ordered_json& fields) {
  if (!enabled_.load(std::memory_order_relaxed)) return;
  nlohmann::ordered_json line = Line(Now(), event);
  line.update(fields);
  std::lock_guard lock(mutex_);
  WriteLocked(line);
}

// The oldest waiting request goes when the table is full. Numbers grow with sending, so it is the front
// with the lowest number; the keys are the few module and message pairs a game uses.
void ForgetOldestLocked() {
  auto oldest = pending_.end();
  for (auto it = pending_.begin(); it != pending_.end(); ++it)
    if (oldest == pending_.end() || it->second.front().number < oldest->second.front().number) oldest = it;
  if (oldest == pending_.end()) return;
  oldest->second.pop_front();
  if (oldest->second.empty()) pending_.erase(oldest);
  --pendingCount_;
}

}  // namespace

bool Open(std::string_view target, std::string& error) {
  std::FILE* file = nullptr;
  bool owns = false;
  if (target == "-") {
    file = stdout;
  } else if (target.starts_with("fd:")) {
    int fd = -1;
    const std::string_view digits = target.substr(3);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (ec != std::errc{} || end != digits.data() + digits.size() || fd < 0) {
      error = "fd:N with a descriptor number expected, not '" + std::string(target) + "'";
      return false;
    }
    if (::fcntl(fd, F_GETFD) == -1) {
      error = "descriptor " + std::to_string(fd) + " is not open: " + std::strerror(errno);
      return false;
    }
    // Close later closes this duplicate, so the caller's own descriptor stays open. If dup fails,
    // fdopen gets -1 and returns null, which the check below reports.
    file = ::fdopen(::dup(fd), "w");
    owns = true;
  } else {
    const std::string path(target);
    // O_NOFOLLOW refuses a path whose last part is a symbolic link; O_CLOEXEC keeps the descriptor
    // from programs executed later.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) file = ::fdopen(fd, "w");
    owns = true;
    if (!file) {
      error = "cannot open " + path + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      return false;
    }
  }
  if (!file) {
    error = std::string("cannot open the descriptor: ") + std::strerror(errno);
    return false;
  }
  // The previous sink is closed only now, so a failed Open leaves it working. Close locks mutex_
  // itself and therefore has to run before the lock below.
  Close();
  std::lock_guard lock(mutex_);
  out_ = file;
  ownsOut_ = owns;
  requests_ = 0;
  pending_.clear();
  pendingCount_ = 0;
  enabled_.store(true);
  return true;
}

void Close() {
  std::lock_guard lock(mutex_);
  enabled_.store(false);
  if (!out_) return;
  std::fflush(out_);
  if (ownsOut_) std::fclose(out_);
  out_ = nullptr;
  ownsOut_ = false;
}

bool Enabled() {
  return enabled_.load(std::memory_order_relaxed);
}

void Connected(std::string_view server, std::string_view host, std::int32_t port) {
  Write("connect", {{"server", server}, {"host", host}, {"port", port}});
}

void Closed(std::string_view host, std::int32_t port) {
  Write("close", {{"host", host}, {"port", port}});
}

void HandshakeDone() {
  // An explicit empty object, because {} would make a null value, which update() rejects with an
  // exception.
  Write("handshake", nlohmann::ordered_json::object());
}

void Authenticated(std::string_view reply) {
  Write("authenticated", {{"reply", reply}});
}

std::uint64_t RequestSent(std::string_view module, std::string_view message, std::uint16_t moduleID,
                          std::uint16_t msgID, std::size_t bytes) {
  if (!Enabled()) return 0;
  const double now = Now();
  std::lock_guard lock(mutex_);
  const std::uint64_t number = ++requests_;
  // Room is made before the insert, so the table never exceeds kMaxPending. The entry and its line
  // are written under one lock, so a reply line cannot come before its request line.
  if (pendingCount_ >= kMaxPending) ForgetOldestLocked();
  const std::uint32_t key = Key(moduleID, msgID);
  pending_[key].push_back({number, now, std::string(module), std::string(message)});
  ++pendingCount_;
  nlohmann::ordered_json line = Line(now, "request");
  line.update({{"n", number},
               {"module", module},
               {"message", message},
               {"module_id", moduleID},
               {"msg_id", msgID},
               {"bytes", bytes}});
  WriteLocked(line);
  return number;
}

void FrameReceived(std::uint16_t moduleID, std::uint16_t msgID, std::int32_t code, std::size_t bytes) {
  if (!Enabled()) return;
  const double now = Now();
  std::lock_guard lock(mutex_);
  auto it = pending_.find(Key(moduleID, msgID));
  if (it == pending_.end() || it->second.empty()) {
    nlohmann::ordered_json line = Line(now, "push");
    line.update({{"module_id", moduleID}, {"msg_id", msgID}, {"code", code}, {"bytes", bytes}});
    WriteLocked(line);
    return;
  }
  // With requests 4 and 7 waiting under one key, the first frame answers 4, the second 7, and a
  // third is a push. The code plays no part in the match.
  Pending request = std::move(it->second.front());
  it->second.pop_front();
  if (it->second.empty()) pending_.erase(it);
  --pendingCount_;
  nlohmann::ordered_json line = Line(now, "reply");
  // The latency is cut to whole microseconds before it becomes milliseconds: 0.0625 s gives 62500,
  // written as 62.5.
  line.update(
      {{"n", request.number},
       {"module", request.module},
       {"message", request.message},
       {"module_id", moduleID},
       {"msg_id", msgID},
       {"code", code},
       {"bytes", bytes},
       {"latency_ms", static_cast<double>(static_cast<std::int64_t>((now - request.sentAt) * 1e6)) / 1e3}});
  WriteLocked(line);
}

void Error(std::string_view text) {
  Write("error", {{"text", text}});
}

void Mark(std::string_view name, nlohmann::json fields) {
  // Script fields are nested under their own key, so one called "t" or "event" cannot replace the
  // line's own. Anything but an object is written as an empty object.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  if (fields.is_object())
    for (auto& [key, value] : fields.items())
      object[key] = value;
  Write("mark", {{"name", name}, {"fields", std::move(object)}});
}

void Exit(int code) {
  Write("exit", {{"code", code}});
}

}  // namespace net::events

/*
 * Passes each log line to the in-memory captures first and then, if its level reaches the minimum,
 * to the console and file sinks. The free functions in log forward to one LogHub, created on first
 * use. A LogCapture registers itself with that hub while it lives and keeps its own entries under
 * its own lock. The hub's lock is taken before a capture's, so code holding a capture's lock must
 * not write to the log.
 */
#include "engine/log.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <algorithm>
#include <atomic>

#include "platform/log_sink.h"

namespace engine {

namespace {

// A value outside the three enumerators falls through the switch and is treated as an error.
spdlog::level::level_enum ToSpdlog(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  return spdlog::level::err;
}

// The sinks and captures of the process. One lock for everything: lines are short and rare enough that a
// single writer at a time costs nothing, and it keeps lines whole and in one order for every sink.
class LogHub {
 public:
  static LogHub& Instance() {
    static LogHub* hub = new LogHub();  // never destroyed: threads may still log during exit
    return *hub;
  }

  void Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    for (LogCapture* capture : captures_)
      capture->Add(level, text);
    // This follows the capture loop so that captures ignore the minimum. With Warning (1) set,
    // Info (0) stops here and Error (2) goes on.
    if (level < minimum_) return;
    if (!console_ && !file_) return;
    // The message only views the text, which is enough because both sinks are called before this
    // returns.
    spdlog::details::log_msg message(spdlog::source_loc{}, "", ToSpdlog(level),
                                     spdlog::string_view_t(text.data(), text.size()));
    if (console_) console_->log(message);
    if (file_) {
      file_->log(message);
      file_->flush();  // a crash must not eat the last lines
    }
  }

  void SetMinimum(LogLevel level) {
    std::lock_guard lock(mutex_);
    minimum_ = level;
  }

  void EnableConsole(bool on) {
    std::lock_guard lock(mutex_);
    if (!on) {
      // Dropping the sink is the off state; switching on twice keeps the sink already there.
      console_.reset();
    } else if (!console_) {
      console_ = MakeConsole();
    }
  }

  // The new sink is built before the lock is taken, because the failure path calls Write, which
  // locks the same non-recursive mutex. A failed open leaves the previous file sink in use.
  bool OpenFile(const std::string& path) {
    std::shared_ptr<spdlog::sinks::sink> sink;
    if (!path.empty()) {
      try {
        // The single-threaded sink does no locking of its own, so it may only be used under
        // mutex_.
        sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path);
        sink->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
      } catch (const std::exception& error) {
        Write(LogLevel::Error, fmt::format("Cannot open log file {}: {}", path, error.what()));
        return false;
      }
    }
    std::lock_guard lock(mutex_);
    file_ = std::move(sink);
    return true;
  }

  void AddCapture(LogCapture* capture) {
    std::lock_guard lock(mutex_);
    captures_.push_back(capture);
  }
  void RemoveCapture(LogCapture* capture) {
    std::lock_guard lock(mutex_);
    captures_.erase(std::remove(captures_.begin(), captures_.end(), capture), captures_.end());
  }

 private:
  LogHub() : console_(MakeConsole()) {}

  static std::shared_ptr<spdlog::sinks::sink> MakeConsole() { return platform::MakeSystemLogSink(); }

  std::mutex mutex_;  // guards every member below
  LogLevel minimum_ = LogLevel::Info;
  std::shared_ptr<spdlog::sinks::sink> console_;
  std::shared_ptr<spdlog::sinks::sink> file_;
  std::vector<LogCapture*> captures_;
};

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "error";
}

namespace log {

void Write(LogLevel level, std::string_view text) {
  LogHub::Instance().Write(level, text);
}
void SetMinimumLevel(LogLevel level) {
  LogHub::Instance().SetMinimum(level);
}
void EnableConsole(bool on) {
  LogHub::Instance().EnableConsole(on);
}
bool OpenFile(const std::string& path) {
  return LogHub::Instance().OpenFile(path);
}

}  // namespace log

LogCapture::LogCapture() {
  LogHub::Instance().AddCapture(this);
}
// Removal waits for the hub's lock, so a Write on another thread finishes its Add before the
// entries are destroyed.
LogCapture::~LogCapture() {
  LogHub::Instance().RemoveCapture(this);
}

// Returns a copy, so the caller can walk it while other threads keep logging.
std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const auto& entry : entries_)
    if (entry.level == level) texts.push_back(entry.text);
  return texts;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  return Count(level, text) > 0;
}

std::size_t LogCapture::Count(LogLevel level, std::string_view text) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.level == level && e.text == text;
  }));
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

// Runs with the hub's lock held. The text is copied because the view need not outlive the call.
void LogCapture::Add(LogLevel level, std::string_view text) {
  std::lock_guard lock(mutex_);
  entries_.push_back({level, std::string(text)});
}

}  // namespace engine

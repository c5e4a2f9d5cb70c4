#pragma once
// The engine's log: three levels, thread-safe, with console, file and in-memory capture sinks.
// System texts are written exactly as given; callers append names or numbers themselves.

#include <fmt/format.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

std::string_view LogLevelName(LogLevel level);  // "info", "warning", "error"

struct LogEntry {
  LogLevel level;
  std::string text;
  bool operator==(const LogEntry&) const = default;
};

namespace log {

void Write(LogLevel level, std::string_view text);
inline void Info(std::string_view text) { Write(LogLevel::Info, text); }
inline void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
inline void Error(std::string_view text) { Write(LogLevel::Error, text); }

template <class... Args>
void Info(fmt::format_string<Args...> format, Args&&... args) {
  Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void Warning(fmt::format_string<Args...> format, Args&&... args) {
  Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void Error(fmt::format_string<Args...> format, Args&&... args) {
  Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
}

// Lines below this level are not written to the console or file sinks (captures still see them).
void SetMinimumLevel(LogLevel level);
// Console sink on standard error (coloured on a terminal); on by default.
void EnableConsole(bool on);
// Appends every line to `path`; an empty path closes the file sink.
bool OpenFile(const std::string& path);

}  // namespace log

// Collects every line written while it lives (from any thread), for tests to assert exact texts.
// Captures nest; each sees every line written during its own lifetime.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  std::vector<std::string> Texts(LogLevel level) const;  // texts of one level, in order
  bool Contains(LogLevel level, std::string_view text) const;  // an entry with exactly this text
  std::size_t Count(LogLevel level, std::string_view text) const;
  void Clear();

  // Used by the log itself.
  void Add(LogLevel level, std::string_view text);

 private:
  mutable std::mutex mutex_;  // guards entries_: lines arrive from worker threads
  std::vector<LogEntry> entries_;
};

}  // namespace engine

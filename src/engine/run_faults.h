#pragma once
// The mistakes of a run that a strict run (`client run --strict`) fails on: an error that escaped a
// script or engine callback, a component type nobody registered, a carrier without its script, and an
// asset request that found nothing. Each is logged where it happens, as before; the same call also notes
// it in every FaultRecord alive, so the command counts faults instead of reading log texts.
//
// Everything else a run logs at error level (a refused connection, a server's error) is the game's
// business: the scripts hear of it and decide, so it is no fault of the content.

#include <fmt/format.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"

namespace engine {

enum class FaultKind { Error, UnknownType, MissingScript, AssetRequest };

std::string_view FaultKindName(FaultKind kind);  // "error", "unknown type", "missing script", "asset"

struct Fault {
  FaultKind kind;
  std::string text;  // the first line of the log text: a script error's "FILE:LINE: message"
};

// Logs `text` at `level` and notes it as a fault of `kind`. Any thread.
void ReportFault(FaultKind kind, LogLevel level, std::string_view text);

template <class... Args>
void ReportFault(FaultKind kind, LogLevel level, fmt::format_string<Args...> format, Args&&... args) {
  ReportFault(kind, level, std::string_view(fmt::format(format, std::forward<Args>(args)...)));
}

// Notes every fault reported while it lives. Keeps the first kKept in full and counts the rest, so a
// script that fails every frame costs no memory.
class FaultRecord {
 public:
  static constexpr std::size_t kKept = 64;

  FaultRecord();
  ~FaultRecord();
  FaultRecord(const FaultRecord&) = delete;
  FaultRecord& operator=(const FaultRecord&) = delete;

  std::size_t Count() const;
  std::vector<Fault> First() const;  // at most kKept, in the order reported
  // The closing lines of a strict run: "N faults during the run", then the first `shown`, one a line
  // ("  KIND: TEXT"), then "  ... and N more" when there are more. Empty when there was none.
  std::vector<std::string> Summary(std::size_t shown) const;

  void Add(FaultKind kind, std::string_view text);  // used by ReportFault

 private:
  mutable std::mutex mutex_;  // guards both members: faults come from worker threads too
  std::vector<Fault> first_;
  std::size_t count_ = 0;
};

}  // namespace engine

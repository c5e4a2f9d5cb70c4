/*
 * A fault goes from ReportFault to the log and then into each FaultRecord on one process-wide
 * list. Records join that list when constructed and leave it when destroyed, under the same mutex
 * that ReportFault holds while handing out the fault, so a record cannot vanish halfway through a
 * report. Locks are taken in one order: the list's first, then the record's own.
 */
#include "engine/run_faults.h"

#include <algorithm>

namespace engine {

namespace {

// The records alive; a run has one, a test may nest its own.
struct Records {
  std::mutex mutex;  // guards list
  std::vector<FaultRecord*> list;
};

Records& AllRecords() {
  static Records* records = new Records();  // never destroyed: threads may still report during exit
  return *records;
}

}  // namespace

std::string_view FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::Error:
      return "error";
    case FaultKind::UnknownType:
      return "unknown type";
    case FaultKind::MissingScript:
      return "missing script";
    case FaultKind::AssetRequest:
      return "asset";
  }
  return "error";
}

void ReportFault(FaultKind kind, LogLevel level, std::string_view text) {
  // Logged before the list is locked, so other threads need not wait for the log to report.
  log::Write(level, text);
  Records& records = AllRecords();
  std::lock_guard lock(records.mutex);
  for (FaultRecord* record : records.list)
    record->Add(kind, text);
}

FaultRecord::FaultRecord() {
  Records& records = AllRecords();
  std::lock_guard lock(records.mutex);
  records.list.push_back(this);
}

FaultRecord::~FaultRecord() {
  Records& records = AllRecords();
  std::lock_guard lock(records.mutex);
  records.list.erase(std::remove(records.list.begin(), records.list.end(), this), records.list.end());
}

// Text without a line break is kept whole, because find then gives npos and substr takes the rest.
void FaultRecord::Add(FaultKind kind, std::string_view text) {
  std::lock_guard lock(mutex_);
  ++count_;
  // A script error's message carries its traceback after the first line; the summary names the place.
  if (first_.size() < kKept) first_.push_back({kind, std::string(text.substr(0, text.find('\n')))});
}

std::size_t FaultRecord::Count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::vector<Fault> FaultRecord::First() const {
  std::lock_guard lock(mutex_);
  return first_;
}

std::vector<std::string> FaultRecord::Summary(std::size_t shown) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  if (count_ == 0) return lines;
  lines.push_back(fmt::format("{} {} during the run", count_, count_ == 1 ? "fault" : "faults"));
  // With 70 faults and `shown` 100, 64 are listed and the last line says 6 more: the remainder
  // comes from count_, which also covers faults whose text was not kept.
  const std::size_t listed = std::min(shown, first_.size());
  for (std::size_t i = 0; i < listed; ++i)
    lines.push_back(fmt::format("  {}: {}", FaultKindName(first_[i].kind), first_[i].text));
  if (count_ > listed) lines.push_back(fmt::format("  ... and {} more", count_ - listed));
  return lines;
}

}  // namespace engine

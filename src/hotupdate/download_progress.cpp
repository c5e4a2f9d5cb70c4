/*
 * Turns the state of a bundle download into text and measures its byte rate. ByteMeter works out
 * the rate that a DownloadProgress carries to the one process-wide watcher. ProgressBarText
 * renders such a record as a display line, while ByteProgressText packs byte figures for the
 * scripts.
 */
#include "hotupdate/download_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace hotupdate {
namespace {

DownloadProgressWatcher& Watcher() {
  static DownloadProgressWatcher watcher;
  return watcher;
}

std::string DurationText(double seconds) {
  // Rounding up keeps a remaining fraction from reading as 0 s; 59.2 becomes 60 and prints as "1
  // min 0 s".
  const auto whole = static_cast<std::uint64_t>(std::ceil(seconds));
  if (whole < 60) return fmt::format("{} s", whole);
  if (whole < 3600) return fmt::format("{} min {} s", whole / 60, whole % 60);
  return fmt::format("{} h {} min", whole / 3600, whole / 60 % 60);
}

}  // namespace

void WatchDownloads(DownloadProgressWatcher watcher) {
  Watcher() = std::move(watcher);
}

bool WatchingDownloads() {
  return static_cast<bool>(Watcher());
}

void ReportDownloadProgress(const DownloadProgress& progress) {
  // Calling an empty std::function throws, so without a watcher the report is dropped.
  if (Watcher()) Watcher()(progress);
}

std::string ByteSizeText(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} B", bytes);
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  for (; value >= 1024 && unit + 1 < std::size(kUnits); ++unit)
    value /= 1024;
  return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

std::string ProgressBarText(const DownloadProgress& progress, std::size_t width) {
  std::size_t filled = 0;
  if (progress.bytesTotal && *progress.bytesTotal > 0) {
    // The cap keeps width - filled from wrapping when more bytes arrive than announced. At width
    // 30, 21 of 84 bytes fill 7 cells.
    filled = static_cast<std::size_t>(
        std::min<std::uint64_t>(width, progress.bytesDone * width / *progress.bytesTotal));
  } else {
    // At least 1, so a download with nothing to fetch does not divide by zero.
    const std::size_t total = std::max<std::size_t>(progress.toFetch, 1);
    filled = std::min(width, progress.saved * width / total);
  }
  std::string text = fmt::format("[{}{}] {:>{}}/{} archives, {} in flight", std::string(filled, '#'),
                                 std::string(width - filled, '-'), progress.saved,
                                 std::to_string(progress.toFetch).size(), progress.toFetch, progress.running);
  if (progress.bytesDone == 0 && !progress.bytesTotal) return text;
  text += ", " + ByteSizeText(progress.bytesDone);
  if (progress.bytesTotal) text += " of " + ByteSizeText(*progress.bytesTotal);
  text += ", " + ByteSizeText(static_cast<std::uint64_t>(progress.bytesPerSecond)) + "/s";
  // The rate must be at least 1 to divide by, and the total above bytesDone, or the unsigned
  // subtraction would wrap.
  if (progress.bytesTotal && !progress.finished && progress.bytesPerSecond >= 1 &&
      *progress.bytesTotal > progress.bytesDone)
    text += ", " +
            DurationText(static_cast<double>(*progress.bytesTotal - progress.bytesDone) /
                         progress.bytesPerSecond) +
            " left";
  return text;
}

ByteMeter::ByteMeter(double now) {
  points_.push_back({now, 0});
}

bool ByteMeter::Sample(double now, std::uint64_t done) {
  done_ = done;
  // A microsecond of slack: a clock read every tenth of a second must not miss a report by rounding.
  if (now - points_.back().time + 1e-6 < kReportSeconds) return false;
  points_.push_back({now, done});
  // Drops the oldest point only while the next one already spans the window: with points at 0, 1
  // and 3 s, 0 goes and the rate covers 1 to 3. Two points always stay, so a rate survives a long
  // pause.
  while (points_.size() > 2 && now - points_[1].time >= kRateSeconds)
    points_.pop_front();
  return true;
}

double ByteMeter::Rate() const {
  const Point& oldest = points_.front();
  const Point& newest = points_.back();
  // A single point has no time span, and a count that fell would wrap when subtracted.
  if (newest.time <= oldest.time || newest.done < oldest.done) return 0;
  return static_cast<double>(newest.done - oldest.done) / (newest.time - oldest.time);
}

std::string ByteProgressText(std::uint64_t done, std::optional<std::uint64_t> total, double bytesPerSecond,
                             std::string_view eventContent) {
  return fmt::format("{}_{}_{}_{}", done, total ? std::to_string(*total) : std::string("-1"),
                     static_cast<std::uint64_t>(std::max(bytesPerSecond, 0.0)), eventContent);
}

}  // namespace hotupdate

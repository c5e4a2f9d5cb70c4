#pragma once
// Where a running bundle download tells a watcher how far it is, for a display outside the scripts (the
// run command's progress bar on a terminal, plain log lines elsewhere), and how it counts its bytes for
// that display and for the scripts' byte progress event. Main thread only; one watcher for the
// process, none by default.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hotupdate {

struct DownloadProgress {
  std::size_t saved = 0;                    // archives fetched and saved so far in this download
  std::size_t toFetch = 0;                  // archives this download has to fetch or copy
  std::size_t running = 0;                  // transfers in flight
  bool finished = false;                    // the download ended (completed or stopped)
  std::uint64_t bytesDone = 0;              // bytes received or copied so far
  std::optional<std::uint64_t> bytesTotal;  // bytes to fetch or copy, when the server told them
  double bytesPerSecond = 0;                // the current rate (ByteMeter)
};

using DownloadProgressWatcher = std::function<void(const DownloadProgress&)>;

// Replaces the watcher (an empty one removes it).
void WatchDownloads(DownloadProgressWatcher watcher);
void ReportDownloadProgress(const DownloadProgress& progress);
// A watcher is set.
bool WatchingDownloads();

// "[########------------]  40/100 archives, 4 in flight" with a bar of `width` cells; once bytes are
// counted, their figures follow (", 1.5 MiB of 84.0 MiB, 2.0 MiB/s, 41 s left") and, with a total, the
// bar is filled by bytes.
std::string ProgressBarText(const DownloadProgress& progress, std::size_t width = 30);
// "512 B", "1.5 KiB", "84.0 MiB", "1.2 GiB".
std::string ByteSizeText(std::uint64_t bytes);

// The byte figures of one download over real time: when the next report is due (at most one every
// kReportSeconds) and the rate over the last kRateSeconds. Times are seconds of a steady clock, given
// by the caller.
class ByteMeter {
 public:
  static constexpr double kReportSeconds = 0.1;
  static constexpr double kRateSeconds = 2.0;

  // `now` is when the download started fetching (the rate's first sample, 0 bytes).
  explicit ByteMeter(double now);
  // Records `done` bytes at `now`; true when a report is due (the first after kReportSeconds, then at
  // least kReportSeconds after the one before).
  bool Sample(double now, std::uint64_t done);
  std::uint64_t Done() const { return done_; }
  // Bytes per second between the oldest sample of the last kRateSeconds and the newest.
  double Rate() const;

 private:
  struct Point {
    double time;
    std::uint64_t done;
  };
  std::deque<Point> points_;  // one per report, so at most kRateSeconds / kReportSeconds + 1
  std::uint64_t done_ = 0;
};

// The byte progress event's text: "<done>_<total>_<bytes per second>_<caller's text>", whole numbers,
// the total -1 when it is not known.
std::string ByteProgressText(std::uint64_t done, std::optional<std::uint64_t> total, double bytesPerSecond,
                             std::string_view eventContent);

}  // namespace hotupdate

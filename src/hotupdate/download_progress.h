#pragma once
// Where a running bundle download tells a watcher how far it is, for a display outside the scripts (the
// run command's progress bar on a terminal, plain log lines elsewhere). Main thread only; one watcher
// for the process, none by default.

#include <cstddef>
#include <functional>
#include <string>

namespace hotupdate {

struct DownloadProgress {
  std::size_t saved = 0;    // archives fetched and saved so far in this download
  std::size_t toFetch = 0;  // archives this download has to fetch or copy
  std::size_t running = 0;  // transfers in flight
  bool finished = false;    // the download ended (completed or stopped)
};

using DownloadProgressWatcher = std::function<void(const DownloadProgress&)>;

// Replaces the watcher (an empty one removes it).
void WatchDownloads(DownloadProgressWatcher watcher);
void ReportDownloadProgress(const DownloadProgress& progress);

// "[########------------]  40/100 archives, 4 in flight" with a bar of `width` cells.
std::string ProgressBarText(const DownloadProgress& progress, std::size_t width = 30);

}  // namespace hotupdate

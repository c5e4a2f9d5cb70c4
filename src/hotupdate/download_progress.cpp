/*
 * Hands progress reports to the one registered watcher and renders them as a text bar. Without a
 * watcher a report does nothing.
 */
#include "hotupdate/download_progress.h"

#include <fmt/format.h>

#include <algorithm>

namespace hotupdate {
namespace {

DownloadProgressWatcher& Watcher() {
  static DownloadProgressWatcher watcher;
  return watcher;
}

}  // namespace

void WatchDownloads(DownloadProgressWatcher watcher) {
  Watcher() = std::move(watcher);
}

void ReportDownloadProgress(const DownloadProgress& progress) {
  if (Watcher()) Watcher()(progress);
}

std::string ProgressBarText(const DownloadProgress& progress, std::size_t width) {
  // At least 1, so a download with nothing to fetch does not divide by zero.
  const std::size_t total = std::max<std::size_t>(progress.toFetch, 1);
  // For example, 40 of 100 at width 30 fills 40 * 30 / 100 = 12 cells.
  const std::size_t filled = std::min(width, progress.saved * width / total);
  return fmt::format("[{}{}] {:>{}}/{} archives, {} in flight", std::string(filled, '#'),
                     std::string(width - filled, '-'), progress.saved,
                     std::to_string(progress.toFetch).size(), progress.toFetch, progress.running);
}

}  // namespace hotupdate

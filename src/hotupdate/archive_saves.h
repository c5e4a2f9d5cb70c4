#pragma once
// The saving side of a bundle download, a group commit. Each archive is written as it is taken, to a
// temporary file beside its place (so no fetched bytes wait in memory for the disk); the written ones are
// made durable in batches on a thread of this object's own: the batch's files synced together, renamed
// into place, their folders synced once, and only then the local list rewritten once with the batch's
// entries. So the list never names a version whose bytes are not durably on disk before it, the disk's
// sync cost is paid once per batch instead of twice per archive, and the download goes on while a batch
// is committed. One batch is committed at a time; what is written meanwhile forms the next one.
//
// A batch that fails to commit (the disk full, a folder where an archive goes) joins no list: its
// archives, and the ones written after it, are handed back (TakeFailed) for the download to fetch again.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/file_io.h"
#include "hotupdate/version_lists.h"

namespace hotupdate {

class ArchiveSaves {
 public:
  // Archives written but not yet handed to a commit at which the download waits for the commit rather
  // than write more (each holds a descriptor until then).
  static constexpr std::size_t kMostWaiting = 256;

  // `listPath`: the local list file; `listed`: what it holds now.
  ArchiveSaves(std::filesystem::path listPath, VersionTable listed);
  // Waits for the batch being committed; what was written and not committed is removed.
  ~ArchiveSaves();
  ArchiveSaves(const ArchiveSaves&) = delete;
  ArchiveSaves& operator=(const ArchiveSaves&) = delete;

  // Writes the archive `index` (the caller's position, increasing) for `path`. False (logged) when it
  // cannot be written; nothing of it is left then.
  bool Write(std::size_t index, const std::filesystem::path& path, std::string_view name,
             std::string_view version, std::span<const std::uint8_t> bytes);
  // Hands what is written to the committing thread when it is free, and logs what it reported.
  void Flush();
  // Commits everything written and waits for it.
  void Finish();
  // The written archives that wait for the commit in flight to end.
  std::size_t Waiting() const { return batch_.files.Size(); }
  // After a failed commit: the lowest index handed back (every archive from there on that was written
  // is gone again and must be fetched anew), once.
  std::optional<std::size_t> TakeFailed();

 private:
  struct Batch {
    engine::StagedFiles files;
    std::vector<VersionEntry> entries;
    std::size_t firstIndex = 0;
  };
  void Commit();  // the committing thread's loop
  void Report();  // logs the thread's report and takes its failure; caller holds no lock

  std::filesystem::path listPath_;
  Batch batch_;  // being written (main thread only)

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Batch> handedOver_;  // waits for or is in the commit
  bool committing_ = false;
  bool stopping_ = false;
  VersionTable committed_;  // the list as written (the committing thread's, under the lock)
  std::vector<std::string> errors_;
  std::optional<std::size_t> failedFrom_;
  std::optional<std::size_t> failedTaken_;
  std::jthread thread_;
};

}  // namespace hotupdate

#pragma once
// The saving side of a bundle download, a group commit. The download hands each archive's body over
// (moved, not copied) and goes on; a writer thread of this object's own writes it to a temporary file
// beside its place, so the main thread never waits on the disk and no fetched bytes wait in memory beyond
// a bounded queue. The written ones are made durable in batches on a second thread: the batch's files
// synced together, renamed into place, their folders synced once, and only then the local list
// rewritten once with the batch's entries. So the list never names a version whose bytes are not
// durably on disk before it, the disk's sync cost is paid once per batch instead of twice per archive,
// and downloading and writing go on while a batch is committed. One batch is committed at a time; what
// is written meanwhile forms the next one.
//
// An archive that cannot be written, or a batch that fails to commit (the disk full, a folder where an
// archive goes), joins no list: from the first archive not yet committed on, everything handed over is
// dropped and handed back (TakeFailed) for the download to fetch again, in order.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_io.h"
#include "engine/joining_thread.h"
#include "hotupdate/version_lists.h"

namespace hotupdate {

class ArchiveSaves {
 public:
  // Archives handed over but not yet handed to a commit at which the download waits for the commit
  // rather than hand over more (each written one holds a descriptor until then).
  static constexpr std::size_t kMostWaiting = 256;
  // Bodies handed over and not yet written at which the download waits for the writer.
  static constexpr std::size_t kMostQueuedBytes = std::size_t{64} << 20;

  // `listPath`: the local list file; `listed`: what it holds now.
  ArchiveSaves(std::filesystem::path listPath, VersionTable listed);
  // Waits for the batch being committed; what was handed over and not committed is removed.
  ~ArchiveSaves();
  ArchiveSaves(const ArchiveSaves&) = delete;
  ArchiveSaves& operator=(const ArchiveSaves&) = delete;

  // Hands over the archive `index` (the caller's position, increasing) for `path`, to be written in
  // the background. One that cannot be written or put in place (the disk is full, a folder has its
  // place) is logged and handed back through TakeFailed. Nothing here looks at the disk: a look into a
  // folder that is being written to waits for the writer's turn, and the download would wait with it.
  void Write(std::size_t index, const std::filesystem::path& path, std::string_view name,
             std::string_view version, std::vector<std::uint8_t> bytes);
  // The same for an archive already written to its temporary file (a large one, as it arrived): the
  // writer adopts the file as it is.
  void Write(std::size_t index, std::string_view name, std::string_view version, engine::StagedFile file);
  // Lets what is written go to the committing thread as soon as it is free, and logs what was reported.
  void Flush();
  // Commits everything handed over and waits for it.
  void Finish();
  // The archives handed over that wait for a commit.
  std::size_t Waiting() const;
  // The download should hand over no more now (too many wait, or too many bytes are unwritten).
  bool Full() const;
  // After a failure: the lowest index handed back (every archive from there on that was handed over is
  // gone again and must be fetched anew), once.
  std::optional<std::size_t> TakeFailed();

 private:
  struct Handed {
    std::size_t index = 0;
    std::filesystem::path path;
    std::string name;
    std::string version;
    std::vector<std::uint8_t> bytes;
    engine::StagedFile file;  // written already, when open
    int generation = 0;
  };
  struct Batch {
    engine::StagedFiles files;
    std::vector<VersionEntry> entries;
    int generation = 0;
  };
  void Stage();   // the writing thread's loop
  void Commit();  // the committing thread's loop
  void Report();  // logs the threads' reports and takes their failure; caller holds no lock
  // Under the lock: everything of the current generation goes; with no commit in flight, the first
  // archive not committed is the one handed back.
  void Fail(int generation);
  void Settle();
  std::size_t WaitingLocked() const;

  std::filesystem::path listPath_;
  int generation_ = 0;  // of what the download hands over (main thread only)

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Handed> queued_;  // handed over, not yet written
  std::size_t queuedBytes_ = 0;
  bool staging_ = false;                 // the writer writes one taken from the queue
  Batch staged_;                         // written (the writer's; its entries are read under the lock)
  std::deque<std::size_t> outstanding_;  // indices handed over and not committed, in order
  bool flushWanted_ = false;
  bool finishing_ = false;
  std::optional<Batch> handedOver_;  // waits for or is in the commit
  bool committing_ = false;
  bool stopping_ = false;
  int liveFrom_ = 0;        // generations below this failed: what they hand over is dropped
  bool failing_ = false;    // a failure waits for the commit in flight to end before it is settled
  VersionTable committed_;  // the list as written, or as it is to be written (the committing thread's alone)
  std::vector<std::string> errors_;
  std::optional<std::size_t> failedFrom_;
  std::optional<std::size_t> failedTaken_;
  engine::JoiningThread writer_;
  engine::JoiningThread committer_;
};

}  // namespace hotupdate

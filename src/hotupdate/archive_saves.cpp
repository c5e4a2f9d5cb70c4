#include "hotupdate/archive_saves.h"

#include <algorithm>
#include <utility>

#include "engine/log.h"
#include "hotupdate/bundle_files.h"

namespace hotupdate {

ArchiveSaves::ArchiveSaves(std::filesystem::path listPath, VersionTable listed)
    : listPath_(std::move(listPath)), committed_(std::move(listed)) {
  writer_ = engine::JoiningThread([this] { Stage(); });
  committer_ = engine::JoiningThread([this] { Commit(); });
}

ArchiveSaves::~ArchiveSaves() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.Join();
  committer_.Join();
  // What was handed over and never committed is removed with its files.
  Report();
}

void ArchiveSaves::Write(std::size_t index, const std::filesystem::path& path, std::string_view name,
                         std::string_view version, std::vector<std::uint8_t> bytes) {
  {
    std::lock_guard lock(mutex_);
    // After a failure not yet taken, everything from its first archive on is fetched again anyway.
    if (generation_ < liveFrom_) return;
    queuedBytes_ += bytes.size();
    outstanding_.push_back(index);
    queued_.push_back(
        Handed{index, path, std::string(name), std::string(version), std::move(bytes), {}, generation_});
  }
  changed_.notify_all();
}

void ArchiveSaves::Write(std::size_t index, std::string_view name, std::string_view version,
                         engine::StagedFile file) {
  {
    std::lock_guard lock(mutex_);
    if (generation_ < liveFrom_) return;  // the file goes with it
    outstanding_.push_back(index);
    const std::filesystem::path path = file.Target();
    queued_.push_back(
        Handed{index, path, std::string(name), std::string(version), {}, std::move(file), generation_});
  }
  changed_.notify_all();
}

void ArchiveSaves::Flush() {
  Report();
  {
    std::lock_guard lock(mutex_);
    // With nothing waiting, a wanted flush would stay set and send the next archive off as a batch
    // of its own.
    if (WaitingLocked() == 0) return;
    flushWanted_ = true;
  }
  changed_.notify_all();
}

void ArchiveSaves::Finish() {
  {
    std::unique_lock lock(mutex_);
    // Unlike flushWanted_, which each hand-over clears, this stays set, so as many batches as
    // needed follow one another until every station is empty.
    finishing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] {
      return !failing_ && queued_.empty() && !staging_ && staged_.entries.empty() && !handedOver_ &&
             !committing_;
    });
    finishing_ = false;
    flushWanted_ = false;
  }
  Report();
}

std::size_t ArchiveSaves::WaitingLocked() const {
  return queued_.size() + (staging_ ? 1 : 0) + staged_.entries.size();
}

std::size_t ArchiveSaves::Waiting() const {
  std::lock_guard lock(mutex_);
  return WaitingLocked();
}

bool ArchiveSaves::Full() const {
  std::lock_guard lock(mutex_);
  return queuedBytes_ >= kMostQueuedBytes || WaitingLocked() >= kMostWaiting;
}

std::optional<std::size_t> ArchiveSaves::TakeFailed() {
  Report();
  return std::exchange(failedTaken_, std::nullopt);
}

void ArchiveSaves::Report() {
  std::vector<std::string> errors;
  std::optional<std::size_t> failed;
  {
    std::lock_guard lock(mutex_);
    errors = std::exchange(errors_, {});
    failed = std::exchange(failedFrom_, std::nullopt);
    // What is handed over from now on belongs to the fetch anew and is kept.
    if (failed) generation_ = liveFrom_;
  }
  for (const std::string& error : errors)
    engine::log::Error("hot update: {}", error);
  if (!failed) return;
  // Keeps the lowest index if several failures are reported before TakeFailed is called.
  failedTaken_ = std::min(*failed, failedTaken_.value_or(*failed));
}

void ArchiveSaves::Fail(int generation) {
  liveFrom_ = std::max(liveFrom_, generation + 1);
  failing_ = true;
  Settle();
}

void ArchiveSaves::Settle() {
  // A batch in the commit may still succeed: the first archive handed back is the one after it then.
  if (!failing_ || committing_) return;
  // Say 4 to 9 are outstanding, 4 and 5 are in the commit, and 8 cannot be written. If the commit
  // succeeds, 4 and 5 have been removed and 6 is handed back; if it fails, 4 is.
  if (!outstanding_.empty())
    failedFrom_ = std::min(outstanding_.front(), failedFrom_.value_or(outstanding_.front()));
  outstanding_.clear();
  failing_ = false;
}

void ArchiveSaves::Stage() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto handOver = [this] {
      return !staged_.entries.empty() && (flushWanted_ || finishing_) && !handedOver_ && !committing_;
    };
    const auto dead = [this] { return !staged_.entries.empty() && staged_.generation < liveFrom_; };
    changed_.wait(lock, [&] { return stopping_ || !queued_.empty() || dead() || handOver(); });
    if (stopping_) {
      staged_ = Batch{};
      queued_.clear();
      return;
    }
    if (dead()) {
      staged_ = Batch{};
      changed_.notify_all();
      continue;
    }
    if (handOver()) {
      handedOver_ = std::move(staged_);
      staged_ = Batch{};
      flushWanted_ = false;
      changed_.notify_all();
      continue;
    }
    Handed item = std::move(queued_.front());
    queued_.pop_front();
    queuedBytes_ -= item.bytes.size();
    if (item.generation < liveFrom_) {
      changed_.notify_all();
      continue;
    }
    if (staged_.entries.empty()) staged_.generation = item.generation;
    staging_ = true;
    lock.unlock();

    std::string error;
    bool written = true;
    if (item.file.IsOpen())
      staged_.files.Adopt(std::move(item.file));
    else
      written = staged_.files.Stage(
          item.path, std::string_view(reinterpret_cast<const char*>(item.bytes.data()), item.bytes.size()),
          error);
    item.bytes = {};

    lock.lock();
    staging_ = false;
    if (written) {
      staged_.entries.push_back({std::move(item.name), std::move(item.version)});
    } else {
      errors_.push_back("cannot save " + item.name + ": " + error);
      Fail(item.generation);
    }
    changed_.notify_all();
  }
}

void ArchiveSaves::Commit() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || handedOver_; });
    if (stopping_) {
      handedOver_.reset();  // the owner goes away: its files are removed, not committed
      return;
    }
    Batch batch = std::move(*handedOver_);
    handedOver_.reset();
    if (batch.generation < liveFrom_) {
      changed_.notify_all();  // dropped after a failure: its files are removed
      continue;
    }
    committing_ = true;
    lock.unlock();

    std::string error;
    bool saved = batch.files.Commit(error);
    if (saved) {
      // Only this thread touches the list; the batch joins it in place (a copy per batch would cost as
      // much as the whole list each time).
      for (const VersionEntry& entry : batch.entries)
        committed_.Set(entry.name, entry.version);
      // The archives are durably in place; a list that cannot be written now is written with the next
      // batch, and until then names fewer archives than are there, never more.
      std::string listError;
      if (!engine::WriteFileAtomically(listPath_, bundle_files::VersionsText(committed_), listError))
        error = "cannot write the local list: " + listError;
    }

    lock.lock();
    committing_ = false;
    if (saved) {
      for (std::size_t k = 0; k < batch.entries.size() && !outstanding_.empty(); ++k)
        outstanding_.pop_front();
    }
    if (!error.empty()) errors_.push_back(saved ? error : "cannot save archives: " + error);
    if (saved)
      Settle();
    else
      Fail(batch.generation);
    changed_.notify_all();
  }
}

}  // namespace hotupdate

#include "hotupdate/archive_saves.h"

#include <algorithm>
#include <utility>

#include "engine/log.h"
#include "hotupdate/bundle_files.h"

namespace hotupdate {

ArchiveSaves::ArchiveSaves(std::filesystem::path listPath, VersionTable listed)
    : listPath_(std::move(listPath)), committed_(std::move(listed)) {
  thread_ = std::jthread([this] { Commit(); });
}

ArchiveSaves::~ArchiveSaves() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  // A batch handed over but never taken up, and the one being written, are removed with their files.
  Report();
}

bool ArchiveSaves::Write(std::size_t index, const std::filesystem::path& path, std::string_view name,
                         std::string_view version, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    engine::log::Error("hot update: cannot save {}: a folder has that name", name);
    return false;
  }
  std::string error;
  if (!batch_.files.Stage(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                          error)) {
    engine::log::Error("hot update: cannot save {}: {}", name, error);
    return false;
  }
  if (batch_.entries.empty()) batch_.firstIndex = index;
  batch_.entries.push_back({std::string(name), std::string(version)});
  return true;
}

void ArchiveSaves::Flush() {
  Report();
  if (batch_.entries.empty()) return;
  {
    std::lock_guard lock(mutex_);
    if (handedOver_ || committing_) return;
    handedOver_ = std::move(batch_);
  }
  batch_ = Batch{};
  changed_.notify_all();
}

void ArchiveSaves::Finish() {
  for (;;) {
    Flush();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !handedOver_ && !committing_; });
    if (batch_.entries.empty()) break;
  }
  Report();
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
  }
  for (const std::string& error : errors)
    engine::log::Error("hot update: {}", error);
  if (!failed) return;
  // What was written after the failed batch goes too: the list joins archives only in order.
  batch_ = Batch{};
  failedTaken_ = std::min(*failed, failedTaken_.value_or(*failed));
}

void ArchiveSaves::Commit() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || handedOver_; });
    if (!handedOver_) return;  // stopping with nothing to commit
    if (stopping_) {
      handedOver_.reset();  // the owner goes away: its files are removed, not committed
      return;
    }
    Batch batch = std::move(*handedOver_);
    handedOver_.reset();
    committing_ = true;
    VersionTable list = committed_;
    lock.unlock();

    std::string error;
    bool saved = batch.files.Commit(error);
    if (saved) {
      for (const VersionEntry& entry : batch.entries)
        list.Set(entry.name, entry.version);
      // The archives are durably in place; a list that cannot be written now is written with the next
      // batch, and until then names fewer archives than are there, never more.
      std::string listError;
      if (!engine::WriteFileAtomically(listPath_, bundle_files::VersionsText(list), listError))
        error = "cannot write the local list: " + listError;
    }

    lock.lock();
    committing_ = false;
    if (saved) committed_ = std::move(list);
    if (!error.empty()) errors_.push_back(saved ? error : "cannot save archives: " + error);
    if (!saved) failedFrom_ = batch.firstIndex;
    changed_.notify_all();
  }
}

}  // namespace hotupdate

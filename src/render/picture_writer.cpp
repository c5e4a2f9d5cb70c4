/*
 * A bounded queue between the threads that call Add and the writer thread in Run. Both sides and
 * Flush sleep on one condition variable with different predicates, so each change of state wakes
 * all waiters and lets each recheck its own.
 */
#include "render/picture_writer.h"

#include "engine/log.h"
#include "render/png.h"

namespace render {

PictureWriter::PictureWriter() : thread_([this] { Run(); }) {}

PictureWriter::~PictureWriter() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool PictureWriter::Add(std::filesystem::path path, Canvas canvas) {
  std::unique_lock lock(mutex_);
  // Failure also ends the wait, so a caller blocked on a full queue returns false instead of
  // queuing.
  changed_.wait(lock, [this] { return failed_ || waiting_.size() < kMaxWaiting; });
  if (failed_) return false;
  waiting_.emplace_back(std::move(path), std::move(canvas));
  changed_.notify_all();
  return true;
}

void PictureWriter::Flush() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: the last picture may be taken but still being written, which
  // busy_ shows.
  changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
}

std::uint64_t PictureWriter::Written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

bool PictureWriter::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void PictureWriter::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // ending, and everything written
    auto [path, canvas] = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    changed_.notify_all();  // room in the queue
    lock.unlock();
    const bool written = WritePng(path, canvas);
    lock.lock();
    busy_ = false;
    if (written) {
      ++written_;
    } else {
      failed_ = true;
      waiting_.clear();
      engine::log::Error("render: recording stopped after {} pictures", written_);
    }
    changed_.notify_all();
  }
}

}  // namespace render

/*
 * Hashes submitted bytes on worker threads and publishes each verdict through an atomic that the
 * submitter polls. Submit queues a Check shared by both sides, Work takes the oldest and compares
 * it outside the lock, and the destructor ends the loop.
 */
#include "hotupdate/digest_checks.h"

#include <algorithm>

#include "engine/web_request.h"
#include "hotupdate/version_lists.h"

namespace hotupdate {

DigestChecks::DigestChecks(std::size_t threads) : threads_(std::max<std::size_t>(threads, 1)) {}

DigestChecks::~DigestChecks() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  // The join happens with the mutex released, because a woken worker has to take it to see
  // stopping_.
  workers_.clear();  // joins
}

std::shared_ptr<DigestChecks::Check> DigestChecks::Submit(std::vector<std::uint8_t> bytes,
                                                          std::string version) {
  auto check = std::make_shared<Check>();
  check->bytes_ = std::move(bytes);
  check->version_ = std::move(version);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(check);
    if (workers_.size() < std::min(threads_, queue_.size())) workers_.emplace_back([this] { Work(); });
  }
  queued_.notify_one();
  return check;
}

void DigestChecks::Work() {
  for (;;) {
    std::shared_ptr<Check> check;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      check = std::move(queue_.front());
      queue_.pop_front();
    }
    const bool matches = BytesMatchVersion(check->bytes_, check->version_);
    // This release store pairs with the acquire load in Done(), so a thread that sees the verdict
    // may take the bytes without a lock.
    check->verdict_.store(matches ? Check::kMatch : Check::kMismatch, std::memory_order_release);
    engine::WebRequestService::Instance().Wake();
  }
}

}  // namespace hotupdate

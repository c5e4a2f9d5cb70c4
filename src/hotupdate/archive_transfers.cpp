/*
 * Runs a queue of archive downloads as a small state machine that moves only when Pump is called.
 * Add and AddFront just queue a job; Pump starts it, sees it arrive, has its SHA-256 compared and
 * marks it Ready or sends it back to wait through Retry. The caller polls FrontReady and then
 * calls TakeFront, so a job behind the front may be Ready long before it is taken. The body is
 * owned by the job's body or, once handed over for checking, by its check.
 */
#include "hotupdate/archive_transfers.h"

#include <algorithm>

#include "engine/log.h"
#include "hotupdate/version_lists.h"

namespace hotupdate {

// At least one transfer is allowed: with 0 the window in Pump would be empty and no job would ever
// start.
ArchiveTransfers::ArchiveTransfers(std::string cdnUrl, std::string platform, double limitSeconds,
                                   std::size_t parallel)
    : cdnUrl_(std::move(cdnUrl)),
      platform_(std::move(platform)),
      limitSeconds_(limitSeconds),
      parallel_(std::max<std::size_t>(parallel, 1)) {}

void ArchiveTransfers::Add(std::string name, std::string version, std::filesystem::path place) {
  Job& job = jobs_.emplace_back();
  job.name = std::move(name);
  job.version = std::move(version);
  job.place = std::move(place);
}

void ArchiveTransfers::AddFront(std::string name, std::string version, std::filesystem::path place) {
  Job& job = jobs_.emplace_front();
  job.name = std::move(name);
  job.version = std::move(version);
  job.place = std::move(place);
}

// Each try gets a fresh body, so bytes of a failed one cannot mix with the new. The callback keeps
// a bare pointer to that body, which must therefore outlive the channel's transfer.
void ArchiveTransfers::Begin(Job& job) {
  job.body = std::make_unique<ArchiveBody>(job.place);
  job.channel.Start(
      ContentUrl(cdnUrl_, platform_, job.name), limitSeconds_, engine::WebRequest::kDefaultMaxBodyBytes,
      [body = job.body.get()](std::span<const std::uint8_t> piece) { return body->Append(piece); });
  job.state = State::Running;
}

void ArchiveTransfers::Retry(Job& job, double now) {
  job.channel.Cancel();  // before the body its transfer writes into
  job.body.reset();
  job.check.reset();
  job.state = State::Pausing;
  job.retryAt = now + job.pause.Take();
}

// The window is the smaller of the look-ahead and the queue: with `parallel_` 3 it is 12 jobs, or
// 5 when only 5 are queued. Jobs are visited front first, so the oldest gets a free slot before
// those behind it.
void ArchiveTransfers::Pump(double now) {
  bool started = false;
  const std::size_t window = std::min(parallel_ * kLookAhead, jobs_.size());
  std::size_t running = 0;
  for (std::size_t i = 0; i < window; ++i) {
    Job& job = jobs_[i];
    if (job.state == State::Running && job.channel.IsDownLoadFinish()) {
      if (job.channel.Failed()) {
        // Logged before Retry, which drops the body holding the error text and doubles the pause:
        // a first failure reports 0.5 s, and the next would report 1 s.
        engine::log::Warning(
            "hot update: download of {} failed ({}), trying again in {} s", job.name,
            job.channel.FailureReason() + (job.body->Error().empty() ? "" : ": " + job.body->Error()),
            job.pause.Seconds());
        Retry(job, now);
      } else if (IsSha256Version(job.version) && job.body->InFile()) {
        if (DigestMatchesVersion(job.body->FileSha256(), job.version)) {
          job.state = State::Ready;
        } else {
          engine::log::Warning("hot update: {} does not match its version {}, trying again in {} s", job.name,
                               job.version, job.pause.Seconds());
          Retry(job, now);
        }
      } else if (IsSha256Version(job.version)) {
        // The bytes move into the check and the body goes, so HeldBytes does not count them twice.
        // A job being checked is not counted as running, which frees its slot for another
        // transfer.
        job.check = checks_.Submit(job.body->TakeBytes(), job.version);
        job.body.reset();
        job.state = State::Checking;
      } else {
        job.state = State::Ready;
      }
    }
    if (job.state == State::Checking && job.check->Done()) {
      if (job.check->Matches()) {
        job.state = State::Ready;
      } else {
        engine::log::Warning("hot update: {} does not match its version {}, trying again in {} s", job.name,
                             job.version, job.pause.Seconds());
        Retry(job, now);
      }
    }
    if (job.state == State::Running) {
      ++running;
    } else if (running < parallel_ &&
               (job.state == State::Queued || (job.state == State::Pausing && now >= job.retryAt))) {
      Begin(job);
      ++running;
      started = true;
    }
  }
  // Sends the new requests now rather than at the next frame's poll, so a transfer that finishes in
  // one round trip costs one frame, not two.
  if (started) engine::WebRequestService::Instance().Poll();
}

bool ArchiveTransfers::FrontReady() const {
  return !jobs_.empty() && jobs_.front().state == State::Ready;
}

// Call only when FrontReady is true; an empty queue is not tested for here.
FetchedArchive ArchiveTransfers::TakeFront() {
  Job& front = jobs_.front();
  FetchedArchive fetched;
  // The size is read before the body is moved out, and `front` refers to nothing once the job is
  // popped.
  fetched.size = front.check ? front.check->Size() : front.body->Size();
  fetched.place = std::move(front.place);
  if (front.check)
    fetched.bytes = front.check->TakeBytes();
  else if (front.body->InFile())
    fetched.file = front.body->TakeFile();
  else
    fetched.bytes = front.body->TakeBytes();
  jobs_.pop_front();
  return fetched;
}

std::size_t ArchiveTransfers::HeldBytes() const {
  std::size_t held = 0;
  for (const Job& job : jobs_)
    held += (job.body ? job.body->HeldBytes() : 0) + (job.check ? job.check->Size() : 0);
  return held;
}

std::size_t ArchiveTransfers::Running() const {
  return static_cast<std::size_t>(
      std::count_if(jobs_.begin(), jobs_.end(), [](const Job& job) { return job.state == State::Running; }));
}

// Unlike HeldBytes, this also counts the bytes a large body has in its file.
std::uint64_t ArchiveTransfers::ReceivedBytes() const {
  std::uint64_t received = 0;
  for (const Job& job : jobs_)
    received += job.body ? job.body->Size() : job.check ? job.check->Size() : 0;
  return received;
}

float ArchiveTransfers::FrontProgress() const {
  return jobs_.empty() ? 0.0f : jobs_.front().channel.Progress();
}

}  // namespace hotupdate

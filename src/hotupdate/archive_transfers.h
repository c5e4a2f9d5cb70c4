#pragma once
// The archive fetches of one bundle download, up to `parallel` of them at once on the engine's curl
// multi, consumed strictly in list order. Bytes whose version is a SHA-256 are checked on other threads
// (DigestChecks) while the transfers go on. An archive is started when fewer than `parallel` run and it
// is among the first kLookAhead * `parallel` archives not yet taken: a large archive at the head keeps
// one transfer busy while the others go on with the archives behind it, and fetched bytes never pile
// up beyond that window. A fetch that fails (a connection or HTTP error, a time-out, no body, or bytes
// that do not match a SHA-256 version) is logged and started again after a pause growing from 0.5 s to
// at most 8 s of game time: a server that is down is asked a few times a second at first and then
// every 8 s, never in a loop.
//
// Memory stays bounded whatever the archives' sizes: each body is held in memory only up to
// ArchiveBody::kInMemoryBytes and goes on to its temporary file beside its place past that, so the
// window holds at most kLookAhead * `parallel` of those bounds (HeldBytes).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "hotupdate/archive_body.h"
#include "hotupdate/digest_checks.h"
#include "hotupdate/download_channel.h"

namespace hotupdate {

// The pause before the next try of something that failed: 0.5 s, doubling up to 8 s of game time.
class RetryPause {
 public:
  static constexpr double kFirstSeconds = 0.5;
  static constexpr double kLongestSeconds = 8.0;

  double Seconds() const { return seconds_; }
  // The pause to take now; the next one is twice as long, up to the longest.
  double Take() {
    double now = seconds_;
    seconds_ = std::min(seconds_ * 2, kLongestSeconds);
    return now;
  }
  void Reset() { seconds_ = kFirstSeconds; }

 private:
  double seconds_ = kFirstSeconds;
};

// A fetched archive's body: its bytes, or its temporary file already written (a large one).
struct FetchedArchive {
  std::vector<std::uint8_t> bytes;
  engine::StagedFile file;
  std::uint64_t size = 0;       // the body's length, wherever it is
  std::filesystem::path place;  // where it goes, when it came through the transfers
};

class ArchiveTransfers {
 public:
  // How many times `parallel` archives may be fetched ahead of the one the download waits for.
  static constexpr std::size_t kLookAhead = 4;

  ArchiveTransfers(std::string cdnUrl, std::string platform, double limitSeconds, std::size_t parallel);

  // Queues the fetch of an archive (after every one queued before); `place` is where it will be saved,
  // beside which a large body is written as it arrives.
  void Add(std::string name, std::string version, std::filesystem::path place);
  // Queues it ahead of every other (an archive that could not be copied from the package).
  void AddFront(std::string name, std::string version, std::filesystem::path place);
  // Starts, finishes and retries what is due at game time `now`.
  void Pump(double now);
  // The oldest archive not yet taken has arrived whole and checked.
  bool FrontReady() const;
  // The oldest archive is on its way (arriving, or being checked).
  bool FrontRunning() const {
    return !jobs_.empty() &&
           (jobs_.front().state == State::Running || jobs_.front().state == State::Checking);
  }
  // The oldest archive failed and waits to be tried again.
  bool FrontPausing() const { return !jobs_.empty() && jobs_.front().state == State::Pausing; }
  bool Empty() const { return jobs_.empty(); }
  // How many more archives fit the window now (Add them as it has room: none is fetched beyond it).
  std::size_t Room() const {
    const std::size_t window = parallel_ * kLookAhead;
    return jobs_.size() < window ? window - jobs_.size() : 0;
  }
  // The oldest archive's body; it leaves the queue.
  FetchedArchive TakeFront();
  // Body bytes held in memory by every archive of the queue now.
  std::size_t HeldBytes() const;
  // Transfers running now, and the oldest archive's share received (0 to 1), for progress displays.
  std::size_t Running() const;
  float FrontProgress() const;
  // Body bytes received by the archives of the queue now (a failed try's bytes leave it).
  std::uint64_t ReceivedBytes() const;

 private:
  enum class State { Queued, Running, Checking, Pausing, Ready };
  struct Job {
    std::string name;
    std::string version;
    std::filesystem::path place;
    State state = State::Queued;
    std::unique_ptr<ArchiveBody> body;  // while Running, and once Ready unless a check holds the bytes
    DownloadChannel channel;
    std::shared_ptr<DigestChecks::Check> check;  // while Checking, and the bytes once Ready after it
    RetryPause pause;
    double retryAt = 0;
  };
  void Begin(Job& job);
  void Retry(Job& job, double now);

  std::string cdnUrl_;
  std::string platform_;
  double limitSeconds_;
  std::size_t parallel_;
  DigestChecks checks_{2};  // before the jobs, which may hold checks still running
  std::deque<Job> jobs_;
};

}  // namespace hotupdate

#pragma once
// One download at a time with one result slot, on the engine's web requests: a GET of a content-server
// file (or a read of a packaged file) whose outcome is the body or a failure. A failure (connection
// error, time-out, any HTTP status but 200, a body over the bound, or a completion without any body) reads as
// the text "downloaderror" through Content(); Failed() tells it apart from a file that happens to hold
// that text, so a failure is never taken for content.
//
//   channel.Start(ContentUrl(cdnUrl, platform, "Versions.txt"), 30);
//   co_await engine::Until([&] { return channel.IsDownLoadFinish(); });
//   if (!channel.Failed()) Use(channel.Bytes());

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/web_request.h"
#include "platform/packaged_content.h"

namespace hotupdate {

inline constexpr std::string_view kDownloadError = "downloaderror";

// cdnUrl + "/AssetBundles/" + platform + "/" + name, the name's bytes percent-encoded except for
// unreserved characters and "/".
std::string ContentUrl(std::string_view cdnUrl, std::string_view platform, std::string_view name);

class DownloadChannel {
 public:
  // Empties the slot and starts a GET of `url`; `limitSeconds` 0 means no time limit. With a `sink`
  // the body goes there as it arrives and Bytes() stays empty.
  void Start(std::string url, double limitSeconds,
             std::size_t maxBodyBytes = engine::WebRequest::kDefaultMaxBodyBytes, engine::BodySink sink = {});
  // Empties the slot and reads the packaged file `name` (bounded); the slot is filled at once.
  void StartLocal(const platform::PackagedContent& package, std::string_view name,
                  std::size_t maxBodyBytes = engine::WebRequest::kDefaultMaxBodyBytes);
  // Drops a running request (its transfer stops) and empties the slot.
  void Cancel();

  // The slot holds a result. Moves a finished request's outcome into it.
  bool IsDownLoadFinish();
  bool Failed() const { return failed_; }
  // Why the last download failed, for the log.
  const std::string& FailureReason() const { return reason_; }
  // The body; empty while running and after a failure.
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }
  // The body as text, or "downloaderror" after a failure.
  std::string Content() const;
  // Content split into lines (CR removed, split at LF, empty pieces kept).
  std::vector<std::string> LineString() const;
  // The running request's share received, 0 to 1.
  float Progress() const { return request_ ? request_->Progress() : (finished_ ? 1.0f : 0.0f); }

 private:
  void Fail(std::string reason);

  std::shared_ptr<engine::WebRequest> request_;
  bool finished_ = false;
  bool failed_ = false;
  std::string reason_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace hotupdate

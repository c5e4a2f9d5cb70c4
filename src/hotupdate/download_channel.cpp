/*
 * Runs one fetch at a time, from a web request or a packaged file, and brings both to the same
 * kind of result: bytes, or a failure with its reason. Starting empties the slot first; a web
 * request is then polled until its outcome moves into the slot, while a packaged read fills it
 * immediately. The text readers work on that slot and put a fixed error text in place of a failed
 * body.
 */
#include "hotupdate/download_channel.h"

#include "engine/file_io.h"
#include "engine/uri.h"
#include "hotupdate/version_lists.h"

namespace hotupdate {

std::string ContentUrl(std::string_view cdnUrl, std::string_view platform, std::string_view name) {
  return std::string(cdnUrl) + "/AssetBundles/" + std::string(platform) + "/" +
         engine::PercentEncodePath(name);
}

void DownloadChannel::Start(std::string url, double limitSeconds, std::size_t maxBodyBytes,
                            engine::BodySink sink) {
  Cancel();
  request_ = engine::WebRequest::Get(std::move(url), limitSeconds, maxBodyBytes, std::move(sink));
}

void DownloadChannel::StartLocal(const platform::PackagedContent& package, std::string_view name,
                                 std::size_t maxBodyBytes) {
  Cancel();
  // Set before the read, so both failure returns below also count as finished; Fail does not set
  // it.
  finished_ = true;
  std::string error;
  auto bytes = package.Read(name, maxBodyBytes, error);
  if (!bytes) return Fail(error);
  if (bytes->empty()) return Fail(package.Describe(name) + " is empty");
  bytes_ = std::move(*bytes);
}

void DownloadChannel::Cancel() {
  request_.reset();
  finished_ = false;
  failed_ = false;
  reason_.clear();
  bytes_.clear();
}

// May be called every frame: after the first true it answers from the slot. It stays false when
// nothing was started.
bool DownloadChannel::IsDownLoadFinish() {
  if (finished_) return true;
  if (!request_ || !request_->Done()) return false;
  finished_ = true;
  // Moved out of the member so the request is released on return and Progress() falls back to
  // finished_.
  auto request = std::move(request_);
  if (!request->Succeeded()) {
    Fail(request->Url() + ": " + std::string(engine::WebRequestResultName(request->Result())) +
         (request->Error().empty() ? "" : " " + request->Error()));
  } else if (request->ResponseCode() != 200) {
    // A partial answer (206), a protocol switch (101) or any other success but 200 is no whole file.
    Fail(request->Url() + ": HTTP " + std::to_string(request->ResponseCode()) + " is not a complete body");
  } else if (request->ReceivedBytes() == 0) {
    // The received count decides this, as Bytes() also stays empty when a sink takes the body.
    Fail(request->Url() + ": the answer has no body");
  } else {
    bytes_ = request->TakeBytes();
  }
  return true;
}

void DownloadChannel::Fail(std::string reason) {
  failed_ = true;
  reason_ = std::move(reason);
  bytes_.clear();
}

namespace {
// The view points into the vector, so callers copy from it before the bytes change.
std::string_view Text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
}  // namespace

std::string DownloadChannel::Content() const {
  return std::string(failed_ ? kDownloadError : Text(bytes_));
}

// After a failure this is the error text as ordinary lines, so Failed() has to be asked first.
std::vector<std::string> DownloadChannel::LineString() const {
  return SplitLines(failed_ ? kDownloadError : Text(bytes_));
}

}  // namespace hotupdate

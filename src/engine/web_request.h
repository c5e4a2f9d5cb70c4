#pragma once
// HTTP(S) GET on libcurl's multi interface, advanced once per frame on the main thread.
//
//   auto request = engine::WebRequest::Get(url, 4.0);       // starts at once; 4 s time limit
//   co_await engine::Until([&] { return request->Done(); });
//   if (request->Result() == engine::WebRequestResult::Success) Use(request->Bytes());
//
// The transfers run inside libcurl; WebRequestService::Poll (one call per frame, from the engine's frame
// services) moves them on and marks finished requests Done. Dropping the last reference to a request
// cancels its transfer. Only http and https are spoken, redirects included: a URL (or a redirect) with
// any other scheme, file:// among them, fails as a connection error, so no request reaches a local
// file. The body is bounded (MaxBodyBytes) so a hostile server cannot exhaust memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// How https servers are checked, for every request of the process: the certificate must chain to a
// trusted authority (caFile and caFolder add to nothing: set, they replace the system's authorities), be
// valid now and name the URL's host. A request that starts on https follows redirects to https only, so
// no answer can move it to plain http; with requireHttps no plain-http request starts at all.
struct WebSecurity {
  std::string caFile;    // PEM file of trusted authorities; empty: the system's
  std::string caFolder;  // a folder of them, hashed as OpenSSL's c_rehash does; empty: the system's
  bool requireHttps = false;
};
// Main thread, before the requests it should govern start.
void SetWebSecurity(WebSecurity security);
const WebSecurity& CurrentWebSecurity();

enum class WebRequestResult {
  InProgress,
  Success,
  ProtocolError,    // the server answered with an HTTP status of 400 or more
  ConnectionError,  // no answer: refused, unreachable, broken off, a scheme not spoken
  TimeOut,          // the time limit passed first
  BodyTooLarge,     // the body grew past MaxBodyBytes; the transfer was stopped there
};
std::string_view WebRequestResultName(WebRequestResult result);  // "Success", ...

// Takes the body piece by piece as it arrives, instead of memory (a large download written to its file
// as it comes); false stops the transfer, which then fails as a connection error. Main thread.
using BodySink = std::function<bool(std::span<const std::uint8_t> piece)>;

class WebRequest {
 public:
  static constexpr std::size_t kDefaultMaxBodyBytes = 256u << 20;

  // Starts a GET of `url` (http or https). `timeLimitSeconds` bounds the whole transfer in real
  // time; 0 means no limit. `maxBodyBytes` bounds the body.
  // With a `sink`, the body goes there and Bytes() stays empty.
  static std::shared_ptr<WebRequest> Get(std::string url, double timeLimitSeconds = 0,
                                         std::size_t maxBodyBytes = kDefaultMaxBodyBytes, BodySink sink = {});
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& Url() const { return url_; }
  bool Done() const;
  WebRequestResult Result() const { return result_; }
  bool Succeeded() const { return result_ == WebRequestResult::Success; }
  // The HTTP status of the answer (0 when nothing was answered).
  long ResponseCode() const { return responseCode_; }
  // Why it failed, for the log; empty on success.
  const std::string& Error() const { return error_; }
  // The body received so far (all of it once Done and successful).
  const std::vector<std::uint8_t>& Bytes() const { return body_; }
  // Moves the body out (a finished archive can be hundreds of KiB; its reader owns it from here); the
  // request's body is empty afterwards.
  std::vector<std::uint8_t> TakeBytes() { return std::move(body_); }
  std::string Text() const { return std::string(body_.begin(), body_.end()); }
  // The body's bytes received so far, in memory or handed to the sink.
  std::size_t ReceivedBytes() const { return received_; }
  // The body's share received, 0 to 1; 0 while the length is unknown, 1 once Done.
  float Progress() const;
  // Stops the transfer now; the request ends as a connection error "aborted".
  void Abort();

 private:
  friend class WebRequestService;
  WebRequest(std::string url, double timeLimitSeconds, std::size_t maxBodyBytes, BodySink sink);
  void Finish(WebRequestResult result, std::string error);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

  std::string url_;
  double timeLimitSeconds_;
  std::size_t maxBodyBytes_;
  void* easy_ = nullptr;  // CURL*, owned while the transfer runs
  WebRequestResult result_ = WebRequestResult::InProgress;
  long responseCode_ = 0;
  std::string error_;
  char errorBuffer_[256] = {};
  std::vector<std::uint8_t> body_;
  BodySink sink_;
  std::size_t received_ = 0;
  bool overLimit_ = false;
  bool https_ = false;  // started on https: redirects stay on it
  bool sinkRefused_ = false;
  std::int64_t expectedBytes_ = -1;
};

// The one multi handle of the process. Main thread only.
class WebRequestService {
 public:
  static WebRequestService& Instance();
  ~WebRequestService();

  // Moves every transfer on without blocking and finishes the ones that ended. The engine calls it
  // once per frame.
  void Poll();
  // Blocks up to `milliseconds` until a transfer has something to do (for tests and tools that wait on
  // a request without a frame loop; never called by the frame loop itself).
  void Wait(int milliseconds);
  // The one call for any thread: makes a Wait in progress, or else the next one, return at once (work
  // finished elsewhere that the waiting thread should look at).
  void Wake();
  std::size_t ActiveCount() const { return active_.size(); }

 private:
  WebRequestService();
  // Makes the current engine (if any) poll this service each frame; once per engine.
  void EnsurePolled();
  bool Start(WebRequest& request);
  void Remove(WebRequest& request);
  friend class WebRequest;

  void* multi_ = nullptr;                // CURLM*
  std::string noProxy_;                  // hosts never reached through a proxy
  std::map<void*, WebRequest*> active_;  // easy handle -> request (which removes itself when dropped)
  // Held by the poll registered with the current engine; it expires when that engine is gone.
  std::weak_ptr<void> pollToken_;
};

}  // namespace engine

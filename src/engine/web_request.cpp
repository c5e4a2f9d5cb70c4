#include "engine/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/engine.h"
#include "platform/certificates.h"

namespace engine {

std::string_view WebRequestResultName(WebRequestResult result) {
  switch (result) {
    case WebRequestResult::InProgress:
      return "InProgress";
    case WebRequestResult::Success:
      return "Success";
    case WebRequestResult::ProtocolError:
      return "ProtocolError";
    case WebRequestResult::ConnectionError:
      return "ConnectionError";
    case WebRequestResult::TimeOut:
      return "TimeOut";
    case WebRequestResult::BodyTooLarge:
      return "BodyTooLarge";
  }
  return "?";
}

namespace {

WebSecurity& Security() {
  static WebSecurity security;
  return security;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

void SetWebSecurity(WebSecurity security) {
  Security() = std::move(security);
}

const WebSecurity& CurrentWebSecurity() {
  return Security();
}

// --- WebRequest -------------------------------------------------------------------------------------------

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, double timeLimitSeconds,
                                            std::size_t maxBodyBytes, BodySink sink) {
  std::shared_ptr<WebRequest> request(
      new WebRequest(std::move(url), timeLimitSeconds, maxBodyBytes, std::move(sink)));
  if (!WebRequestService::Instance().Start(*request) && !request->Done())
    request->Finish(WebRequestResult::ConnectionError, "cannot start the transfer");
  return request;
}

WebRequest::WebRequest(std::string url, double timeLimitSeconds, std::size_t maxBodyBytes, BodySink sink)
    : url_(std::move(url)),
      timeLimitSeconds_(timeLimitSeconds),
      maxBodyBytes_(maxBodyBytes),
      sink_(std::move(sink)) {}

WebRequest::~WebRequest() {
  // Both libcurl and active_ hold plain pointers to this request, so the transfer must be detached
  // before the memory goes.
  if (easy_) WebRequestService::Instance().Remove(*this);
}

bool WebRequest::Done() const {
  if (result_ != WebRequestResult::InProgress) return true;
  // A routine waiting on a request started under an earlier engine keeps it moving under this one.
  WebRequestService::Instance().EnsurePolled();
  return false;
}

float WebRequest::Progress() const {
  if (Done()) return 1.0f;
  if (expectedBytes_ <= 0) return 0.0f;
  return std::min(1.0f,
                  static_cast<float>(static_cast<double>(received_) / static_cast<double>(expectedBytes_)));
}

void WebRequest::Abort() {
  if (Done()) return;
  // Detached first, so OnBody cannot add to a body that Finish has dropped.
  if (easy_) WebRequestService::Instance().Remove(*this);
  Finish(WebRequestResult::ConnectionError, "aborted");
}

// Sets the outcome but leaves the handle alone: callers must have released it already.
void WebRequest::Finish(WebRequestResult result, std::string error) {
  result_ = result;
  error_ = std::move(error);
  // Only a complete body, or a server's own error page, is worth keeping.
  if (result != WebRequestResult::Success && result != WebRequestResult::ProtocolError) {
    body_.clear();
    body_.shrink_to_fit();
  }
}

std::size_t WebRequest::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& request = *static_cast<WebRequest*>(self);
  std::size_t bytes = size * count;
  if (bytes > request.maxBodyBytes_ - std::min(request.maxBodyBytes_, request.received_)) {
    request.overLimit_ = true;
    return 0;  // makes libcurl stop the transfer with a write error
  }
  const auto* first = reinterpret_cast<const std::uint8_t*>(data);
  if (request.sink_) {
    if (!request.sink_({first, bytes})) {
      request.sinkRefused_ = true;
      return 0;
    }
    request.received_ += bytes;
    return bytes;
  }
  if (request.body_.empty() && request.easy_) {
    // Room for the announced length at once (bounded as the body is), so a large body is not copied
    // again each time the buffer grows.
    curl_off_t length = -1;
    if (curl_easy_getinfo(request.easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0)
      request.body_.reserve(static_cast<std::size_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(length), request.maxBodyBytes_)));
  }
  // As bytes, not chars: between the two types the copy would go one byte at a time.
  request.body_.insert(request.body_.end(), first, first + bytes);
  request.received_ += bytes;
  return bytes;
}

// --- WebRequestService ------------------------------------------------------------------------------------

WebRequestService& WebRequestService::Instance() {
  static WebRequestService service;
  return service;
}

WebRequestService::WebRequestService() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Needs the global initialisation above; the destructor undoes the two in reverse.
  multi_ = curl_multi_init();
  // A proxy from the environment is honoured, but never for this machine itself: a local content server
  // reached through a proxy is a misconfiguration, not a wish. The option replaces no_proxy, so keep it.
  noProxy_ = "localhost,127.0.0.1,::1";
  const char* fromEnvironment = std::getenv("no_proxy");
  // An empty no_proxy still counts as set, so the upper-case name is not consulted then.
  if (!fromEnvironment) fromEnvironment = std::getenv("NO_PROXY");
  // The star means every host only when it stands alone, so it replaces the list instead of
  // joining it.
  if (fromEnvironment && std::string_view(fromEnvironment) == "*")
    noProxy_ = "*";
  else if (fromEnvironment && *fromEnvironment)
    noProxy_ += std::string(",") + fromEnvironment;
}

WebRequestService::~WebRequestService() {
  // Does the work of Remove in place, since erasing from active_ would upset this loop. Clearing
  // easy_ keeps a request that outlives the service from calling it in its destructor.
  for (auto& [easy, request] : active_) {
    curl_multi_remove_handle(multi_, easy);
    curl_easy_cleanup(easy);
    request->easy_ = nullptr;
    request->Finish(WebRequestResult::ConnectionError, "shut down");
  }
  active_.clear();
  curl_multi_cleanup(multi_);
  curl_global_cleanup();
}

void WebRequestService::EnsurePolled() {
  // The callback holds the token, so an unexpired one means polling is already registered. When an
  // engine drops its callback the token expires, and the next call registers with the current
  // engine.
  if (!pollToken_.expired() || !Engine::HasCurrent()) return;
  auto token = std::make_shared<int>(0);
  pollToken_ = token;
  Engine::Current().AddFrameService([this, token] { Poll(); });
}

bool WebRequestService::Start(WebRequest& request) {
  EnsurePolled();
  CURL* easy = curl_easy_init();
  if (!easy || !multi_) {
    if (easy) curl_easy_cleanup(easy);
    return false;
  }
  const WebSecurity& security = Security();
  const bool https = StartsWithNoCase(request.url_, "https://");
  if (security.requireHttps && !https) {
    curl_easy_cleanup(easy);
    request.Finish(WebRequestResult::ConnectionError, "plain http refused: the setting requireHttps is on");
    return false;
  }
  request.https_ = https;
  curl_easy_setopt(easy, CURLOPT_URL, request.url_.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request.errorBuffer_);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
  // Only the web: a URL from a server set or a script must never read a local file or speak another
  // protocol, and neither may any redirect.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                   https || security.requireHttps ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // The settings' authorities, else the system's (platform/certificates.h), else libcurl's default.
  static const platform::CertificateAuthorities system = platform::SystemCertificateAuthorities();
  const bool configured = !security.caFile.empty() || !security.caFolder.empty();
  const std::string& caFile = configured ? security.caFile : system.file;
  const std::string& caFolder = configured ? security.caFolder : system.folder;
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
  if (!caFolder.empty()) curl_easy_setopt(easy, CURLOPT_CAPATH, caFolder.c_str());
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy_.c_str());
  // Refuses at once when the announced length is already too large; OnBody bounds the rest.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes_));
  if (request.timeLimitSeconds_ > 0) {
    // A limit beyond what curl can count (a script may pass any number) is as good as the longest one.
    double ms = std::ceil(request.timeLimitSeconds_ * 1000.0);
    constexpr double kLongest = static_cast<double>(std::numeric_limits<long>::max() / 2);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                     ms < kLongest ? std::max(1L, static_cast<long>(ms)) : static_cast<long>(kLongest));
  }
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    return false;
  }
  request.easy_ = easy;
  active_[easy] = &request;
  return true;
}

// Cleared last, because easy_ is also the key to erase; a second call does nothing.
void WebRequestService::Remove(WebRequest& request) {
  if (!request.easy_) return;
  curl_multi_remove_handle(multi_, request.easy_);
  curl_easy_cleanup(request.easy_);
  active_.erase(request.easy_);
  request.easy_ = nullptr;
}

void WebRequestService::Poll() {
  if (active_.empty()) return;
  int running = 0;
  curl_multi_perform(multi_, &running);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    CURLcode code = message->data.result;
    auto found = active_.find(easy);
    if (found == active_.end()) continue;
    WebRequest& request = *found->second;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    request.responseCode_ = status;
    std::string detail = request.errorBuffer_[0] ? request.errorBuffer_ : curl_easy_strerror(code);
    Remove(request);
    if (code == CURLE_OK && status >= 400) {
      request.Finish(WebRequestResult::ProtocolError, "HTTP " + std::to_string(status));
    } else if (code == CURLE_OK) {
      request.Finish(WebRequestResult::Success, {});
    } else if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && request.overLimit_)) {
      request.Finish(WebRequestResult::BodyTooLarge,
                     "body larger than " + std::to_string(request.maxBodyBytes_) + " bytes");
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL && request.https_) {
      // An https request can only meet another scheme in a redirect.
      request.Finish(WebRequestResult::ConnectionError,
                     "redirect from https to another scheme refused: " + detail);
    } else if (code == CURLE_WRITE_ERROR && request.sinkRefused_) {
      request.Finish(WebRequestResult::ConnectionError, "the body could not be stored");
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      request.Finish(WebRequestResult::TimeOut, detail);
    } else {
      request.Finish(WebRequestResult::ConnectionError, detail);
    }
  }
  for (auto& [easy, request] : active_) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
      request->expectedBytes_ = length;
  }
}

void WebRequestService::Wait(int milliseconds) {
  if (!multi_) return;
  // Returns early on network activity or Wake. It moves no transfer itself; Poll does that.
  curl_multi_poll(multi_, nullptr, 0, std::max(0, milliseconds), nullptr);
}

void WebRequestService::Wake() {
  if (multi_) curl_multi_wakeup(multi_);
}

}  // namespace engine

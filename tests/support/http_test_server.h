#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (ephemeral port) for tests of clients: fixed answers per path,
// a slow path that stalls mid-body, and answers without a length. One thread accepts; each connection
// gets its own thread; everything is joined when the server is destroyed. Answers close the connection.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class HttpTestServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    // false: no Content-Length; the body ends when the connection closes.
    bool announceLength = true;
    // After this many body bytes the server stalls for `stall` (or until it stops) before sending the rest.
    std::size_t stallAfter = SIZE_MAX;
    std::chrono::milliseconds stall{0};
    // Extra header lines, e.g. {"Location", "/other"}.
    std::vector<std::pair<std::string, std::string>> headers;
    // Nothing is sent until Release(path) (or the server stops): a server whose answer time the test sets.
    bool held = false;
  };

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (path starts with '/').
  std::string Url(std::string_view path) const;

  void Serve(std::string path, Answer answer);
  void Serve(std::string path, int status, std::string body) {
    Serve(std::move(path), Answer{status, std::move(body)});
  }
  // Lets the held answers of `path` go, now and from now on.
  void Release(const std::string& path);
  // Requests received for `path` so far.
  int RequestCount(const std::string& path) const;

 private:
  void AcceptLoop();
  void Handle(int client);
  // Sleeps up to `duration`, returning early (false) when the server stops.
  bool Pause(std::chrono::milliseconds duration);

  int listener_ = -1;
  int wake_[2] = {-1, -1};  // a pipe whose read end becomes readable when the server stops
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;  // guards answers_, counts_, released_ and workers_
  std::condition_variable releasedChanged_;
  std::set<std::string> released_;
  std::map<std::string, std::shared_ptr<const Answer>> answers_;
  std::map<std::string, int> counts_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace testsupport

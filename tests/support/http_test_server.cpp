#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr std::size_t kMaxRequestBytes = 16 * 1024;
constexpr std::size_t kMaxConnections = 64;
constexpr auto kReadLimit = std::chrono::seconds(5);

std::string_view Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// One send may take only part of the bytes, so the loop drops what went out and sends the rest.
// MSG_NOSIGNAL turns a closed peer into a false result instead of a SIGPIPE that would end the
// process.
bool SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

HttpTestServer::HttpTestServer() {
  if (pipe(wake_) != 0) throw std::runtime_error("pipe");
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below reads back which one it chose.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  {
    // Setting the flag under the mutex keeps a worker from checking it, missing the notification
    // and then waiting on.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  releasedChanged_.notify_all();
  // Nobody reads this byte, so the pipe stays readable and wakes every poll on it, present or
  // later. The acceptor is joined first, after which no worker can be added.
  char byte = 1;
  (void)!write(wake_[1], &byte, 1);
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    // The workers take the same mutex in Handle, so the list is moved out and joined without the
    // lock.
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers)
    worker.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string HttpTestServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpTestServer::Serve(std::string path, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[std::move(path)] = std::make_shared<const Answer>(std::move(answer));
}

void HttpTestServer::Release(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    released_.insert(path);
  }
  releasedChanged_.notify_all();
}

int HttpTestServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = counts_.find(path);
  return found == counts_.end() ? 0 : found->second;
}

bool HttpTestServer::Pause(std::chrono::milliseconds duration) {
  pollfd wake{wake_[0], POLLIN, 0};
  // poll returns 0 only when the time ran out with no byte in the pipe.
  return poll(&wake, 1, static_cast<int>(duration.count())) == 0 && !stopping_;
}

void HttpTestServer::AcceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    // Finished threads stay in workers_ until the destructor, so the limit counts all connections
    // taken so far, not just the open ones.
    if (workers_.size() >= kMaxConnections) {
      close(client);
      continue;
    }
    workers_.emplace_back([this, client] { Handle(client); });
  }
}

void HttpTestServer::Handle(int client) {
  std::string request;
  auto deadline = std::chrono::steady_clock::now() + kReadLimit;
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (left.count() <= 0 || poll(fds, 2, static_cast<int>(left.count())) <= 0 || (fds[1].revents & POLLIN))
      break;
    char buffer[2048];
    ssize_t got = recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  // "GET /path?query HTTP/1.1"
  std::string path;
  if (auto space = request.find(' '); space != std::string::npos) {
    auto end = request.find_first_of(" ?", space + 1);
    if (end != std::string::npos) path = request.substr(space + 1, end - space - 1);
  }
  // Shared, not copied: a connection of a large answer costs no copy of its body.
  static const auto kNotFound = std::make_shared<const Answer>(Answer{404, "not found"});
  std::shared_ptr<const Answer> served = kNotFound;
  {
    std::lock_guard lock(mutex_);
    ++counts_[path];
    if (auto found = answers_.find(path); found != answers_.end()) served = found->second;
  }
  const Answer& answer = *served;
  if (answer.held) {
    std::unique_lock lock(mutex_);
    releasedChanged_.wait_for(lock, std::chrono::seconds(30),
                              [&] { return stopping_ || released_.count(path) != 0; });
  }
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + std::string(Reason(answer.status)) +
                     "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
  for (const auto& [name, value] : answer.headers)
    head += name + ": " + value + "\r\n";
  if (answer.announceLength) head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  head += "\r\n";
  std::string_view body = answer.body;
  std::size_t first = std::min(answer.stallAfter, body.size());
  if (SendAll(client, head) && SendAll(client, body.substr(0, first)) &&
      (first == body.size() || Pause(answer.stall)))
    SendAll(client, body.substr(first));
  shutdown(client, SHUT_RDWR);
  close(client);
}

}  // namespace testsupport

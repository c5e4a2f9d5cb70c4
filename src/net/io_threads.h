#pragma once
// The socket worker threads: one process-wide Asio io_context run by a small fixed pool. Every TCP
// client's asynchronous connect, receive and send completes on one of these threads.

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <thread>
#include <vector>

namespace net {

class IoThreads {
 public:
  static constexpr int kWorkers = 2;

  // Started on first use, stopped and joined when the process ends.
  static IoThreads& Instance();
  asio::io_context& Context() { return io_; }

  ~IoThreads();
  IoThreads(const IoThreads&) = delete;
  IoThreads& operator=(const IoThreads&) = delete;

 private:
  IoThreads();

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
};

}  // namespace net

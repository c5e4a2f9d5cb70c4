#pragma once
// The socket worker thread: one process-wide Asio io_context run by a fixed pool of kWorkers threads.
// Every TCP client's asynchronous connect, receive and send completes there.
//
// One worker: the client keeps one connection at a time (plus a replaced one winding down), so a second
// worker adds no parallelism, only hand-overs. The thread that waits for the socket then runs the
// completion itself, and a reply reaches the queue without waking another thread, which matters most on
// a busy machine. Nothing run on the worker blocks.

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <thread>
#include <vector>

namespace net {

class IoThreads {
 public:
  static constexpr int kWorkers = 1;

  // Started on first use, stopped and joined when the process ends.
  static IoThreads& Instance();
  asio::io_context& Context() { return io_; }

  ~IoThreads();
  IoThreads(const IoThreads&) = delete;
  IoThreads& operator=(const IoThreads&) = delete;

 private:
  IoThreads();

  asio::io_context io_{kWorkers};  // the concurrency hint: how many threads run it
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
};

}  // namespace net

#include "net/io_threads.h"

#include <exception>

#include "engine/log.h"

namespace net {

IoThreads& IoThreads::Instance() {
  static IoThreads instance;
  return instance;
}

IoThreads::IoThreads() : work_(asio::make_work_guard(io_)) {
  for (int i = 0; i < kWorkers; ++i) {
    threads_.emplace_back([this] {
      // A handler that throws must not take the worker down: report it and go on serving.
      for (;;) {
        try {
          io_.run();
          return;
        } catch (const std::exception& e) {
          engine::log::Error("network worker: {}", e.what());
        }
      }
    });
  }
}

IoThreads::~IoThreads() {
  work_.reset();
  io_.stop();
  for (auto& t : threads_)
    t.join();
}

}  // namespace net

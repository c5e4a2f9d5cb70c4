#include "platform/log_sink.h"

#include <spdlog/sinks/ansicolor_sink.h>

namespace platform {

std::shared_ptr<spdlog::sinks::sink> MakeSystemLogSink() {
  // Colour only when standard error is a terminal; the single-threaded sink is enough behind the log's lock.
  auto sink = std::make_shared<spdlog::sinks::ansicolor_stderr_sink_st>(spdlog::color_mode::automatic);
  sink->set_pattern("[%^%l%$] %v");
  return sink;
}

}  // namespace platform

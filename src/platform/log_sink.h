#pragma once
// Where the log's lines go by default: the system's own log. Here that is standard error, coloured when
// it is a terminal; on a phone it is logcat (__android_log_write, which spdlog's android sink wraps). The
// engine's log (engine/log.h) writes to it behind its own lock, so the sink need not take one.

#include <spdlog/sinks/sink.h>

#include <memory>

namespace platform {

std::shared_ptr<spdlog::sinks::sink> MakeSystemLogSink();

}  // namespace platform

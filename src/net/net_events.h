#pragma once
// Machine-readable network events: one JSON line per connect, handshake, authentication, request, reply,
// push, error and close of the game connections, and per mark a script sets (Bot.Mark), for load tests
// that drive many clients and read what each one saw (`client run --events-out`, docs/events.md).
//
// Every line carries "t", seconds on the monotonic clock (CLOCK_MONOTONIC, microsecond precision), and
// "event", the kind. A reply is matched to the oldest unanswered request of the same module and message
// and carries that request's number and its latency; a frame that answers no request is a push. At most
// kMaxPending requests wait for replies; past that the oldest is forgotten (its reply then reads as a
// push), so a server that never answers cannot grow the table.
//
// Threads. Requests are sent on the main thread; connects, frames and errors arrive on the socket
// workers. mutex_ in the .cpp guards the output and the pending table, and each line is written and
// flushed whole under it, so lines never interleave and a reader sees each as soon as it happened.
// With no sink open (the default) every call returns at once.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace net::events {

inline constexpr std::size_t kMaxPending = 4096;

// Opens the sink: "-" is standard output, "fd:N" an open file descriptor N, anything else a file path
// (created or truncated, mode 0644). False with `error` set when it cannot be opened.
bool Open(std::string_view target, std::string& error);
// Flushes and closes the sink (a descriptor or standard output is flushed, not closed).
void Close();
bool Enabled();

// `server` is "login" or "game".
void Connected(std::string_view server, std::string_view host, std::int32_t port);
void Closed(std::string_view host, std::int32_t port);
void HandshakeDone();
void Authenticated(std::string_view reply);
// A request frame went out; returns its number (from 1), 0 when no sink is open.
std::uint64_t RequestSent(std::string_view module, std::string_view message, std::uint16_t moduleID,
                          std::uint16_t msgID, std::size_t bytes);
// A frame came in: a reply when it answers a waiting request, otherwise a push.
void FrameReceived(std::uint16_t moduleID, std::uint16_t msgID, std::int32_t code, std::size_t bytes);
void Error(std::string_view text);
// A script's mark: `fields` (an object, possibly empty) goes out as "fields".
void Mark(std::string_view name, nlohmann::json fields);
// The run's end, with the process's exit code.
void Exit(int code);

}  // namespace net::events

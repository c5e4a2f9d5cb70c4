#pragma once
// JSON-lines front end of Crypt for people who check a server's implementation against the client:
// one request {"op": NAME, "args": [...]} per line, one answer {"result": VALUE} or {"error": TEXT} per
// request. Byte texts travel as lowercase hexadecimal, Base64 texts as plain strings, 64-bit unsigned
// integers as decimal strings. docs/crypt.md lists the operations.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace net {

// Longest request line read; a longer one is answered with an error and skipped.
inline constexpr std::size_t kMaxCryptRequestLine = std::size_t{64} << 20;

// The answer line (without its line feed) to one request line.
std::string AnswerCryptRequest(std::string_view line);

// Answers every non-blank line of `in` on `out`, flushing after each answer, until the end of `in`.
// Returns 0, or 1 when writing failed.
int RunCryptRequests(std::istream& in, std::ostream& out, std::size_t maxLine = kMaxCryptRequestLine);

}  // namespace net

#pragma once
// The game server's view of the authentication line:
//   Base64(user) "@" Base64(channel) "#" Base64(subid) ":" index ":" Base64(digest) ":" player
// where digest = Hmac64(hashKey(text before ":" digest), secret).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

struct AuthLine {
  std::string user;     // decoded
  std::string channel;  // decoded
  std::string subid;    // decoded
  std::uint64_t index = 0;
  std::string digest;  // decoded
  std::string player;
  std::string signedText;  // the text the digest covers
};

// Splits and decodes a line; nothing when its shape is wrong.
std::optional<AuthLine> ParseAuthLine(std::string_view line);
// True when the digest is the one `secret` gives for the signed text.
bool DigestMatches(const AuthLine& line, std::string_view secret);
// The line a client with this login would send (for peers that speak without the client: benchmarks).
std::string SignAuthLine(std::string_view user, std::string_view channel, std::string_view subid,
                         std::uint64_t index, std::string_view secret, std::string_view player);

}  // namespace devserver

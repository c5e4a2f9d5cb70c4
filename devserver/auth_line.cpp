/*
 * Parses, checks and builds the line user@channel#subid:index:digest:player, where the parts other
 * than index and player are Base64. The digest covers the text before the second colon, which
 * ParseAuthLine keeps as signedText for DigestMatches, and SignAuthLine signs the same span.
 */
#include "devserver/auth_line.h"

#include <charconv>

#include "net/crypt/crypt.h"

namespace devserver {
namespace {

using net::Crypt;

std::optional<std::string> Decode(std::string_view b64) {
  std::string out = Crypt::Base64Decode(b64);
  // "error" is also what a malformed text decodes to; re-encoding tells the two apart.
  if (out == "error" && Crypt::Base64Encode(out) != b64) return std::nullopt;
  return out;
}

}  // namespace

std::optional<AuthLine> ParseAuthLine(std::string_view line) {
  const std::size_t at = line.find('@');
  // Each separator is searched for from the previous one, so their order is fixed and the lengths
  // below cannot go negative. A missing colon carries npos on to c3, where one test catches it.
  const std::size_t hash = line.find('#', at == std::string_view::npos ? 0 : at);
  if (at == std::string_view::npos || hash == std::string_view::npos) return std::nullopt;
  const std::size_t c1 = line.find(':', hash);
  const std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
  const std::size_t c3 = c2 == std::string_view::npos ? c2 : line.find(':', c2 + 1);
  if (c3 == std::string_view::npos) return std::nullopt;

  AuthLine out;
  auto user = Decode(line.substr(0, at));
  auto channel = Decode(line.substr(at + 1, hash - at - 1));
  auto subid = Decode(line.substr(hash + 1, c1 - hash - 1));
  auto digest = Decode(line.substr(c2 + 1, c3 - c2 - 1));
  if (!user || !channel || !subid || !digest) return std::nullopt;
  const std::string_view index = line.substr(c1 + 1, c2 - c1 - 1);
  const auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), out.index);
  // The whole field must be a number: "12x" and an empty index are both refused.
  if (ec != std::errc{} || end != index.data() + index.size()) return std::nullopt;
  out.user = *user;
  out.channel = *channel;
  out.subid = *subid;
  out.digest = *digest;
  // Taken as it stands up to the end, further colons included. The line feed that SignAuthLine
  // adds is not stripped here, so it must be gone before parsing.
  out.player = std::string(line.substr(c3 + 1));
  // Kept as received rather than rebuilt from the decoded parts, so the digest is checked over the
  // very bytes sent.
  out.signedText = std::string(line.substr(0, c2));
  return out;
}

bool DigestMatches(const AuthLine& line, std::string_view secret) {
  return Crypt::Hmac64(Crypt::hashKey(line.signedText), secret) == line.digest;
}

std::string SignAuthLine(std::string_view user, std::string_view channel, std::string_view subid,
                         std::uint64_t index, std::string_view secret, std::string_view player) {
  const std::string text = Crypt::Base64Encode(user) + "@" + Crypt::Base64Encode(channel) + "#" +
                           Crypt::Base64Encode(subid) + ":" + std::to_string(index);
  return text + ":" + Crypt::Base64Encode(Crypt::Hmac64(Crypt::hashKey(text), secret)) + ":" +
         std::string(player) + "\n";
}

}  // namespace devserver

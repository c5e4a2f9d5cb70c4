#pragma once
// One server set offered by the account service's version reply: game, login ("Account") and payment
// endpoints and the content server. Every value is a text, ports in decimal.

#include <optional>
#include <string>
#include <string_view>

namespace framework {

struct GameUrl {
  std::string GameHost;
  std::string GamePort;
  std::string AccountHost;
  std::string AccountPort;
  std::string PaymentHost;
  std::string PaymentPort;
  std::string CdnUrl;

  // Longest text Parse accepts; a record is a few hundred bytes.
  static constexpr std::size_t kMaxJsonSize = 64 * 1024;

  // Reads a JSON object with keys named as the fields. Absent keys (and values that are not strings)
  // leave their field empty; other keys are ignored. None, with a log line, when the text is not a
  // JSON object or is longer than kMaxJsonSize.
  static std::optional<GameUrl> Parse(std::string_view json);

  bool operator==(const GameUrl&) const = default;
};

}  // namespace framework

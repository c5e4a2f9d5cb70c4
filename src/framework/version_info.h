#pragma once
// The account service's version record: the client version the service expects, the application's
// download page and up to five server sets, each a GameUrl record serialised into a string. The scripts
// receive the whole JSON text and may read any key; the client itself reads root_version_id, appUrl and
// the five server sets. The client never writes the record.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/game_url.h"

namespace framework {

struct VersionInfo {
  std::int32_t ErrorCode = 0;
  std::string ErrorMsg;
  std::string appUrl;
  std::string channel;
  std::string mainGameName;
  std::int32_t result = 0;
  std::string version_id;
  std::string root_version_id;
  std::string gameUrl1;
  std::string gameUrl2;
  std::string gameUrl3;
  std::string gameUrl4;
  std::string gameUrl5;

  static constexpr int kGameUrlCount = 5;
  // Longest text Parse accepts: five server sets and a few texts are a few kilobytes.
  static constexpr std::size_t kMaxJsonSize = 1024 * 1024;

  // Reads a JSON object with keys named as the fields. Absent keys (and values of another type, or
  // numbers beyond 32 bits) leave their field unset; other keys are ignored. None, with a log line, when
  // the text is not a JSON object or is longer than kMaxJsonSize.
  static std::optional<VersionInfo> Parse(std::string_view json);

  // The JSON text of server set 1 to 5 ("" for another index).
  const std::string& GameUrlText(int index) const;
  // Server set 1 to 5 parsed; none when its text is empty (silently) or is no GameUrl record (with the
  // record's log line).
  std::optional<GameUrl> GameUrlRecord(int index) const;

  bool operator==(const VersionInfo&) const = default;
};

}  // namespace framework

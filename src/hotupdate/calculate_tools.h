#pragma once
// Readers of the record bundle "recordfiles.ld" (the script list and one name table per asset scene),
// and the small time and byte helpers other parts use.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
class Archive;
}

namespace hotupdate {

class CalculateTools {
 public:
  // Milliseconds of "1970-01-01 08:00" (ConvertToTicks), computed on first use.
  static std::int64_t UnixStartTicks();

  // The lines of the script list: split at LF, CR LF or CR; a final line end starts no entry, every other
  // line (even an empty one) is an entry. Empty, with a log line, when the record bundle or the list is
  // missing.
  static std::vector<std::string> ReadLuaScriptList();
  // The scene record `fileName` + "Record.txt": line 1 the count N, then N lines "logical file". Keeps
  // the first of repeated keys; lines with fewer than two fields are skipped. Empty, with a log line,
  // when the record is missing or its count is not a number.
  static std::map<std::string, std::string> ReadRecord(std::string_view fileName);
  // The same entries in file order, for callers that list the names as the record does.
  using RecordEntries = std::vector<std::pair<std::string, std::string>>;
  static RecordEntries ReadRecordEntries(std::string_view fileName);

  // Parsers behind the readers, for texts already at hand.
  static std::vector<std::string> SplitLines(std::string_view text);
  static std::map<std::string, std::string> ParseRecord(std::string_view text, std::string_view name);
  static RecordEntries ParseRecordEntries(std::string_view text, std::string_view name);

  // Milliseconds since 0001-01-01 00:00 of a date and time (no time-zone conversion); 0 for a text that
  // is not one. Forms: see docs/hotupdate.md.
  static std::int64_t ConvertToTicks(std::string_view text);
  // (ticks - UnixStartTicks()) / 1000, truncated toward zero.
  static std::int64_t SysTicksToUnixSeconds(std::int64_t ticks);
  // Calendar ticks (100 ns) since 0001-01-01 00:00 of the local date and time at `when` (the device's
  // time zone): the one conversion of the wall clock to local time, which every clock here reads.
  static std::int64_t LocalTicks(std::chrono::system_clock::time_point when);
  // The same in milliseconds (LocalTicks / 10000).
  static std::int64_t LocalMSeconds(std::chrono::system_clock::time_point when) {
    return LocalTicks(when) / 10000;
  }
  // Seconds since 1970-01-01 08:00 of the local wall clock now (Unix time on a device set to UTC+8).
  static std::int64_t UnixSecondsNow();
  // The frame clock (seconds as a 32-bit float) times 1000 in float, truncated.
  static std::int64_t CurremtMSeconds();
  // Copies `count` bytes from `copyFrom` at `offsetFrom` to `copyTo` at `offsetTo`; the ranges may
  // overlap. False, with an error log and nothing copied, when a range leaves its buffer.
  static bool CopyBytes(std::span<std::uint8_t> copyTo, std::int64_t offsetTo,
                        std::span<const std::uint8_t> copyFrom, std::int64_t offsetFrom, std::int64_t count);

  // The open record bundle, opened on first need. It stays open for the process; only when the bundle
  // root has moved (another data folder) is the file there opened instead.
  static std::shared_ptr<engine::Archive> RecordBundle();

 private:
  static std::optional<std::string> ReadRecordText(std::string_view asset);
};

}  // namespace hotupdate

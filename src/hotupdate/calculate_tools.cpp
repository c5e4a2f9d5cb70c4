/*
 * Turns dates, clock readings and record texts into plain values, through static functions that
 * need no object. Dates become milliseconds counted from 0001-01-01, and the device's local time
 * goes through the same day arithmetic, so the two can be subtracted from each other. Records flow
 * from the bundle root to an open archive, on to a text asset and then through a line splitter and
 * a parser; a missing archive or asset ends as an empty list or map. Two values are kept between
 * calls in function statics: the start of the Unix count and the open archive.
 */
#include "hotupdate/calculate_tools.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>

#include "engine/archive.h"
#include "engine/archive_names.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/text_asset.h"
#include "hotupdate/path_tools.h"

namespace hotupdate {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days from 0001-01-01 to y-m-d in the proleptic Gregorian calendar.
std::int64_t DaysFromYearOne(int y, int m, int d) {
  // Years run from March here, which puts the leap day last, so January and February belong to the
  // year before. For 1970-01-01 that gives y 1969, era 4, yoe 369, doy 306 and doe 135080, hence 4
  // * 146097 + 135080 - 306 = 719162 days. Dates from year 1 on keep y at 0 or more, so the
  // divisions need no rounding down.
  y -= m <= 2;
  const std::int64_t era = y / 400;
  const std::int64_t yoe = y - era * 400;
  // With months numbered from March as 0, (153 * n + 2) / 5 is the count of days before month n:
  // 0, 31 and 61 for March, April and May.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 306;  // 0001-01-01 is day 306 of era 0, counted from 0000-03-01
}

bool LeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must be 1 to 12, as it indexes the table; ConvertToTicks tests the month before calling
// this.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// A small cursor over the text being parsed.
struct Cursor {
  std::string_view text;
  std::size_t at = 0;
  bool End() const { return at >= text.size(); }
  // The end reads as '\0', which no caller asks Eat for, so the cursor cannot step past the text.
  // A real NUL inside the text still fails, because End() stays false there.
  char Peek() const { return End() ? '\0' : text[at]; }
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++at;
    return true;
  }
  // Between `min` and `max` decimal digits; their count in `count`.
  bool Digits(int min, int max, int& value, int* count = nullptr) {
    // A failed call leaves the cursor after the digits it read, so callers give up instead of
    // trying another form. With at most 7 digits asked for, the int cannot overflow.
    int n = 0;
    value = 0;
    while (n < max && !End() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + (text[at] - '0');
      ++at;
      ++n;
    }
    if (count) *count = n;
    return n >= min;
  }
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::int64_t CalculateTools::UnixStartTicks() {
  // 719162 days and 8 hours make 62135625600000 ms.
  static const std::int64_t ticks = ConvertToTicks("1970-01-01 08:00");
  return ticks;
}

// Despite the name the result is in milliseconds. It reads strictly from left to right and returns
// 0 at the first mismatch; 0 is also the true value of 0001-01-01 00:00, so a caller cannot tell
// the two apart.
std::int64_t CalculateTools::ConvertToTicks(std::string_view text) {
  while (!text.empty() && IsSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back()))
    text.remove_suffix(1);
  Cursor c{text};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::int64_t fraction = 0;  // in 100-nanosecond ticks
  if (!c.Digits(4, 4, year)) return 0;
  // A digit right after the year selects the form without separators, as in 20240131. Otherwise
  // the separator found here must also stand between month and day, so 2024-01/31 is refused.
  char separator = c.Peek();
  bool basic = separator >= '0' && separator <= '9';  // ISO basic form: yyyyMMdd
  if (basic) {
    if (!c.Digits(2, 2, month) || !c.Digits(2, 2, day)) return 0;
  } else {
    if (separator != '-' && separator != '/' && separator != '.') return 0;
    ++c.at;
    if (!c.Digits(1, 2, month) || !c.Eat(separator) || !c.Digits(1, 2, day)) return 0;
  }
  if (!c.End()) {
    if (c.Eat('T')) {
    } else if (IsSpace(c.Peek())) {
      while (IsSpace(c.Peek()))
        ++c.at;
    } else {
      return 0;
    }
    if (basic) {
      if (!c.Digits(2, 2, hour) || !c.Digits(2, 2, minute)) return 0;
      // Seconds are optional, but a digit here has to start a full pair; a lone one makes the text
      // invalid.
      if (!c.End() && c.Peek() >= '0' && c.Peek() <= '9' && !c.Digits(2, 2, second)) return 0;
    } else {
      if (!c.Digits(1, 2, hour) || !c.Eat(':') || !c.Digits(2, 2, minute)) return 0;
      if (c.Eat(':') && !c.Digits(2, 2, second)) return 0;
    }
    if (c.Peek() == '.' || c.Peek() == ',') {
      ++c.at;
      int digits = 0, value = 0;
      if (!c.Digits(1, 7, value, &digits)) return 0;
      fraction = value;
      // Pads to seven places: ".5" is read as 5 with one digit and becomes 5000000 ticks, which is
      // 500 ms below.
      for (int i = digits; i < 7; ++i)
        fraction *= 10;
      while (c.Peek() >= '0' && c.Peek() <= '9')
        ++c.at;  // beyond a tick's precision
    }
    // An offset or "Z" is accepted and, as the system does for every date, not applied.
    if (c.Eat('Z')) {
    } else if (c.Peek() == '+' || c.Peek() == '-') {
      // Takes +08, +0800 and +08:00. The offset is still checked, so a malformed one makes the
      // whole date invalid although its value is not used.
      ++c.at;
      int offsetHours = 0, offsetMinutes = 0;
      if (!c.Digits(2, 2, offsetHours) || offsetHours > 23) return 0;
      if (c.Eat(':')) {
        if (!c.Digits(2, 2, offsetMinutes)) return 0;
      } else if (!c.End() && !c.Digits(2, 2, offsetMinutes)) {
        return 0;
      }
      if (offsetMinutes > 59) return 0;
    }
  }
  if (!c.End()) return 0;
  // The order matters: the month is known to be 1 to 12 before DaysInMonth uses it as an index.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59)
    return 0;
  std::int64_t ms = DaysFromYearOne(year, month, day) * kMsPerDay + hour * 3'600'000LL + minute * 60'000LL +
                    second * 1000LL + fraction / 10'000;
  return ms;
}

std::int64_t CalculateTools::SysTicksToUnixSeconds(std::int64_t ticks) {
  // Scripts may pass any integer. The quotient always fits; only the difference may not, for ticks
  // within UnixStartTicks() of the smallest integer. There both sides are negative, so moving the
  // difference up by whole seconds first and taking them off the quotient after truncates the same.
  const std::int64_t start = UnixStartTicks();
  if (ticks >= std::numeric_limits<std::int64_t>::min() + start) return (ticks - start) / 1000;
  // With start at 62135625600000, shift is 62135625601, so the dividend below comes to ticks +
  // 1000. The shift has to be added before start is subtracted, or the subtraction would overflow.
  const std::int64_t shift = start / 1000 + 1;
  return (ticks + shift * 1000 - start) / 1000 - shift;
}

std::int64_t CalculateTools::LocalTicks(std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // The tm holds whole seconds only, so the part below a second is taken from `when` itself and
  // added at the end.
  std::tm local{};
  localtime_r(&seconds, &local);
  using HundredNs = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  auto fraction = std::chrono::duration_cast<HundredNs>(when.time_since_epoch()).count() % 10'000'000;
  if (fraction < 0) fraction += 10'000'000;
  const std::int64_t ms = DaysFromYearOne(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * kMsPerDay +
                          local.tm_hour * 3'600'000LL + local.tm_min * 60'000LL + local.tm_sec * 1000LL;
  return ms * 10'000 + fraction;
}

std::int64_t CalculateTools::UnixSecondsNow() {
  // Milliseconds are passed because UnixStartTicks is in milliseconds; the 100 ns count of
  // LocalTicks would be 10000 times too large.
  return SysTicksToUnixSeconds(LocalMSeconds(std::chrono::system_clock::now()));
}

std::int64_t CalculateTools::CurremtMSeconds() {
  if (!engine::Engine::HasCurrent()) return 0;
  // A float has 24 significant bits, so past 16777216 ms (about 4.7 hours) the result no longer
  // moves in single milliseconds.
  float seconds = static_cast<float>(engine::Engine::Current().Time());
  float ms = seconds * 1000.0f;
  // 2^63 as a float: a clock that ran that long (it cannot) stays at the largest value.
  constexpr float kLimit = 9223372036854775808.0f;
  // Converting a float outside the integer's range is undefined behaviour, so the limit is tested
  // before the cast.
  return ms < kLimit ? static_cast<std::int64_t>(ms) : std::numeric_limits<std::int64_t>::max();
}

bool CalculateTools::CopyBytes(std::span<std::uint8_t> copyTo, std::int64_t offsetTo,
                               std::span<const std::uint8_t> copyFrom, std::int64_t offsetFrom,
                               std::int64_t count) {
  // Compares `n` with the room left instead of adding it to the offset, which could overflow. For
  // size 10 and offset 8 the room is 2, so 3 bytes are refused; offset 10 with 0 bytes still fits.
  auto fits = [](std::size_t size, std::int64_t offset, std::int64_t n) {
    return offset >= 0 && n >= 0 && static_cast<std::uint64_t>(offset) <= size &&
           static_cast<std::uint64_t>(n) <= size - static_cast<std::uint64_t>(offset);
  };
  if (!fits(copyTo.size(), offsetTo, count) || !fits(copyFrom.size(), offsetFrom, count)) {
    engine::log::Error("CopyBytes out of range: {} bytes from {} of {} to {} of {}", count, offsetFrom,
                       copyFrom.size(), offsetTo, copyTo.size());
    return false;
  }
  // An empty span may have a null pointer, which memmove must not be given even for zero bytes.
  if (count > 0)
    std::memmove(copyTo.data() + offsetTo, copyFrom.data() + offsetFrom, static_cast<std::size_t>(count));
  return true;
}

std::vector<std::string> CalculateTools::SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The count limits the lines looked at, not the entries kept: skipped lines use it up too. With a
// count of 2 and the lines "a x", "a y" and "b z", the result is only a with x. A file shorter
// than its count simply gives fewer entries.
CalculateTools::RecordEntries CalculateTools::ParseRecordEntries(std::string_view text,
                                                                 std::string_view name) {
  RecordEntries entries;
  std::set<std::string_view> seen;  // views into `lines`, which outlives it
  auto lines = SplitLines(text);
  std::string_view first = lines.empty() ? std::string_view() : std::string_view(lines[0]);
  while (!first.empty() && IsSpace(first.front()))
    first.remove_prefix(1);
  while (!first.empty() && IsSpace(first.back()))
    first.remove_suffix(1);
  std::size_t count = 0;
  auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), count);
  // The whole line must be the number. A sign, trailing text or a value too large for size_t ends
  // here as well.
  if (first.empty() || error != std::errc() || end != first.data() + first.size()) {
    engine::log::Warning("scene record {} has no entry count", name);
    return entries;
  }
  for (std::size_t i = 1; i < lines.size() && i <= count; ++i) {
    std::string_view line = lines[i];
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) {
      engine::log::Warning("scene record {} line {} has fewer than two fields", name, i + 1);
      continue;
    }
    std::string_view key = line.substr(0, space);
    std::string_view rest = line.substr(space + 1);
    // Anything after a second space is dropped, so "a b c" gives a and b, while "a " gives a with
    // an empty value.
    std::string_view value = rest.substr(0, rest.find(' '));
    if (!seen.insert(key).second) {
      engine::log::Warning("scene record {} repeats {}; the first entry stays", name, key);
      continue;
    }
    entries.emplace_back(std::string(key), std::string(value));
  }
  return entries;
}

// Keys are already unique in the entries, so building the map loses only the file order.
std::map<std::string, std::string> CalculateTools::ParseRecord(std::string_view text, std::string_view name) {
  auto entries = ParseRecordEntries(text, name);
  return {std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end())};
}

std::shared_ptr<engine::Archive> CalculateTools::RecordBundle() {
  static std::shared_ptr<engine::Archive> recordAb;
  std::string root = IPathTools::GetAssetBundlePath();
  if (root.empty()) return nullptr;
  std::string path = (std::filesystem::path(root) / engine::kRecordBundle).string();
  // A failed open further down leaves the former archive cached but returns null, so the next call
  // tries again. Callers that hold the former archive keep it alive after a switch, through their
  // shared pointer.
  if (recordAb && recordAb->Path() == path) return recordAb;
  std::string error;
  auto opened = engine::Archive::LoadFromFile(path, error);
  if (!opened) {
    engine::log::Error("record bundle {} cannot be opened: {}", path, error);
    return nullptr;
  }
  recordAb = std::move(opened);
  return recordAb;
}

std::optional<std::string> CalculateTools::ReadRecordText(std::string_view asset) {
  auto bundle = RecordBundle();
  if (!bundle) return std::nullopt;
  // The cast gives null both for an absent asset and for one that is not text, so both are
  // reported alike.
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(bundle->LoadAsset(asset));
  if (!text) {
    engine::log::Error("record bundle has no {}", asset);
    return std::nullopt;
  }
  return std::string(text->Text());
}

std::vector<std::string> CalculateTools::ReadLuaScriptList() {
  auto text = ReadRecordText(engine::kScriptListAsset);
  return text ? SplitLines(*text) : std::vector<std::string>{};
}

CalculateTools::RecordEntries CalculateTools::ReadRecordEntries(std::string_view fileName) {
  // The full asset name is also handed to the parser, so its warnings name the record as it stands
  // in the bundle.
  std::string asset = std::string(fileName) + std::string(engine::kSceneRecordSuffix);
  auto text = ReadRecordText(asset);
  return text ? ParseRecordEntries(*text, asset) : RecordEntries{};
}

std::map<std::string, std::string> CalculateTools::ReadRecord(std::string_view fileName) {
  auto entries = ReadRecordEntries(fileName);
  return {std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end())};
}

}  // namespace hotupdate

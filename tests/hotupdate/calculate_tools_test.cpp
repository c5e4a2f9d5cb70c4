// The record bundle readers on bundles written by the packer, and the time and byte helpers.

#include "hotupdate/calculate_tools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <limits>

#include "engine/engine.h"
#include "engine/log.h"
#include "support/packing/pack_fixture.h"
#include "support/temp_dir.h"

namespace {

using hotupdate::CalculateTools;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// --- script list and scene records
// --------------------------------------------------------------------------

struct LinesCase {
  const char* text;
  std::vector<std::string> lines;
};

// Each case pairs a raw text with the exact entries SplitLines must return for it, empty entries
// included.
class SplitLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(SplitLinesTest, EveryLineButAFinalEndIsAnEntry) {
  EXPECT_EQ(CalculateTools::SplitLines(GetParam().text), GetParam().lines);
}

// The three line ends \n, \r\n and a lone \r each close one entry, and \r\n counts as a single
// end, so "\r\n\r\n" gives two empty entries and not four. In "a\n\r" the order is reversed: \n
// closes "a", then \r closes an empty line. Text after the last end becomes an entry only if there
// is some, so "" gives none while "\n" gives one empty entry.
INSTANTIATE_TEST_SUITE_P(Cases, SplitLinesTest,
                         ::testing::Values(LinesCase{"a\nb\n", {"a", "b"}},
                                           LinesCase{"a\n\nb", {"a", "", "b"}},
                                           LinesCase{"a\r\nb\rc\n", {"a", "b", "c"}}, LinesCase{"", {}},
                                           LinesCase{"\n", {""}}, LinesCase{"a", {"a"}},
                                           LinesCase{"a\r", {"a"}}, LinesCase{"\r\n\r\n", {"", ""}},
                                           LinesCase{"a\n\r", {"a", ""}}));

TEST(ParseRecordTest, ReadsTheCountedEntriesOnly) {
  // The first line is the count. With 2, the third pair "c z" lies past the counted entries and is
  // not read, although it is well formed.
  EXPECT_THAT(CalculateTools::ParseRecord("2\na x\nb y\nc z\n", "S"),
              ElementsAre(Pair("a", "x"), Pair("b", "y")));
  // A count larger than the lines present is no failure: 5 is announced, one entry exists and one
  // is returned. The third field "extra" is ignored.
  EXPECT_THAT(CalculateTools::ParseRecord("5\r\na x extra\r\n", "S"), ElementsAre(Pair("a", "x")));
}

TEST(ParseRecordTest, BadLinesAndRepeatsAreLoggedAndLeftOut) {
  engine::LogCapture capture;
  EXPECT_THAT(CalculateTools::ParseRecord("4\na x\nlonely\na y\nb z\n", "SRecord.txt"),
              ElementsAre(Pair("a", "x"), Pair("b", "z")));
  EXPECT_THAT(capture.Texts(engine::LogLevel::Warning),
              ElementsAre("scene record SRecord.txt line 3 has fewer than two fields",
                          "scene record SRecord.txt repeats a; the first entry stays"));
  // The count must be a whole, non-negative number filling the first line. An empty text, a word,
  // a negative number and digits with a trailing letter all give an empty table and the same
  // warning, even where a usable "a b" line follows.
  for (const char* text : {"", "two\na b\n", "-1\na b", "2x\na b"}) {
    engine::LogCapture bad;
    EXPECT_THAT(CalculateTools::ParseRecord(text, "T"), IsEmpty()) << text;
    EXPECT_TRUE(bad.Contains(engine::LogLevel::Warning, "scene record T has no entry count")) << text;
  }
}

class RecordBundleTest : public ::testing::Test {
 protected:
  // The readers take no path, so the persistent data path is set to the same temporary folder that
  // the bundle is packed under. If root() and that path disagreed, the readers would look in
  // another folder.
  void SetUp() override {
    engine_.Application().SetPersistentDataPath(data_.String());
    content_.Write("s/main.lua.txt", "x = 1");
    content_.Write("c/items.json", "[]");
    auto result =
        content_.Pack(R"({"archives": [{"name": "lua/s.ab", "folder": "s"}, {"name": "c.ab", "folder": "c"}],
                                    "scenes": {"LuaScript": {"LuaScript": "lua/s.ab", "Config": "c.ab"},
                                               "Town": {"shop": "c.ab"}},
                                    "scripts": [{"bundle": "LuaScript", "bare": true}, "Config"]})",
                      root());
    // A fatal failure in SetUp keeps the test body from running, so a packing error shows up as
    // itself and not as empty tables further on.
    ASSERT_TRUE(result.ok) << result.error;
  }
  std::filesystem::path root() const { return data_ / "AssetBundles/Android"; }

  engine::Engine engine_;
  testsupport::TempDir data_;
  testsupport::Content content_;
};

TEST_F(RecordBundleTest, ReadsTheScriptListAndSceneRecords) {
  // The "bare" script bundle lists its file by name alone, while Config, listed without that flag,
  // gets its bundle name as a prefix. The result follows the order of the "scripts" array.
  EXPECT_THAT(CalculateTools::ReadLuaScriptList(), ElementsAre("main.lua.txt", "Config/items.json"));
  // Entries come back in key order, not in the order of the packing description: Config precedes
  // LuaScript here although it was written second.
  EXPECT_THAT(CalculateTools::ReadRecord("LuaScript"),
              ElementsAre(Pair("Config", "c.ab"), Pair("LuaScript", "lua/s.ab")));
  EXPECT_THAT(CalculateTools::ReadRecord("Town"), ElementsAre(Pair("shop", "c.ab")));
}

TEST_F(RecordBundleTest, StaysOpenOnceOpenedAndMissingPartsGiveEmptyTables) {
  ASSERT_TRUE(CalculateTools::RecordBundle());
  // Deleting the file after the first open means that the next read can only succeed from the copy
  // already loaded.
  std::filesystem::remove(root() / "recordfiles.ld");
  EXPECT_THAT(CalculateTools::ReadRecord("Town"), ElementsAre(Pair("shop", "c.ab")));  // read from memory
  engine::LogCapture capture;
  EXPECT_THAT(CalculateTools::ReadRecord("Nowhere"), IsEmpty());
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "record bundle has no NowhereRecord.txt"));

  // Another data folder without a record bundle: empty answers and a log line, every time.
  testsupport::TempDir other;
  // The opened bundle belongs to the data path it came from. After the path changes, the readers
  // must not go on answering from the earlier bundle, so an empty list is expected even though
  // that bundle was open a moment ago.
  engine_.Application().SetPersistentDataPath(other.String());
  capture.Clear();
  EXPECT_THAT(CalculateTools::ReadLuaScriptList(), IsEmpty());
  auto path = (other / "AssetBundles/Android/recordfiles.ld").string();
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Error,
                               "record bundle " + path + " cannot be opened: cannot open the file: No such file or directory"));
}

// --- time
// ---------------------------------------------------------------------------------------------------

std::int64_t Ms(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0, int ms = 0) {
  using namespace std::chrono;
  // Days are counted from 0001-01-01, by subtracting that date's sys_days from the wanted one's.
  // For 1970-01-01 this gives 719162 days, or 62135596800000 ms; adding 8 hours (28800000 ms)
  // gives 62135625600000, the literal used for "1970-01-01 08:00" below.
  auto days = (sys_days(year(y) / month(m) / day(d)) - sys_days(year(1) / January / 1)).count();
  return days * 86'400'000LL + hh * 3'600'000LL + mm * 60'000LL + ss * 1000LL + ms;
}

// Expected results are milliseconds since 0001-01-01 00:00. Zero is also the answer for text that
// is no date, so a caller cannot tell "0001-01-01 00:00" from a rejected string.
struct TicksCase {
  const char* text;
  std::int64_t ms;
};

class ConvertToTicksTest : public ::testing::TestWithParam<TicksCase> {};

TEST_P(ConvertToTicksTest, ParsesTheSystemsAndIsoForms) {
  EXPECT_EQ(CalculateTools::ConvertToTicks(GetParam().text), GetParam().ms) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertToTicksTest,
    ::testing::Values(
        TicksCase{"1970-01-01 08:00", 62'135'625'600'000LL}, TicksCase{"0001-01-01 00:00", 0},
        TicksCase{"2024-02-29 13:45:30", Ms(2024, 2, 29, 13, 45, 30)},
        TicksCase{"2024/2/9 7:05", Ms(2024, 2, 9, 7, 5)}, TicksCase{"2024.12.31", Ms(2024, 12, 31)},
        TicksCase{"  2024-01-01  10:00  ", Ms(2024, 1, 1, 10)},
        TicksCase{"2024-02-29T13:45:30.1234567", Ms(2024, 2, 29, 13, 45, 30, 123)},
        TicksCase{"2024-02-29T13:45:30,5Z", Ms(2024, 2, 29, 13, 45, 30, 500)},
        TicksCase{"2024-01-01T10:00+08:00", Ms(2024, 1, 1, 10)},
        TicksCase{"2024-01-01T10:00:00-0530", Ms(2024, 1, 1, 10)},
        TicksCase{"2024-01-01T10:00:00+01", Ms(2024, 1, 1, 10)},
        TicksCase{"20240229T134530", Ms(2024, 2, 29, 13, 45, 30)}, TicksCase{"20240229", Ms(2024, 2, 29)},
        TicksCase{"9999-12-31 23:59:59", Ms(9999, 12, 31, 23, 59, 59)},
        // not dates
        TicksCase{"", 0}, TicksCase{"garbage", 0}, TicksCase{"2023-02-29", 0}, TicksCase{"2024-13-01", 0},
        TicksCase{"2024-01-01 24:00", 0}, TicksCase{"2024-01-01 10:60", 0},
        TicksCase{"2024-01-01 10:00:61", 0}, TicksCase{"0000-01-01", 0}, TicksCase{"2024-01/01", 0},
        TicksCase{"2024-01-01T", 0}, TicksCase{"2024-01-01 10", 0}, TicksCase{"2024-01-01 10:00 pm", 0},
        TicksCase{"2024-01-01T10:00+25:00", 0}, TicksCase{"24-01-01", 0}));

TEST(UnixTimeTest, SecondsCountFromTheStartTicksTowardZero) {
  EXPECT_EQ(CalculateTools::UnixStartTicks(), 62'135'625'600'000LL);
  // 1999 ms on either side of the start must give 1 and -1. Division that rounds down would give
  // -2 for the earlier one.
  EXPECT_EQ(CalculateTools::SysTicksToUnixSeconds(CalculateTools::UnixStartTicks() + 1999), 1);
  EXPECT_EQ(CalculateTools::SysTicksToUnixSeconds(CalculateTools::UnixStartTicks() - 1999), -1);
  EXPECT_EQ(CalculateTools::SysTicksToUnixSeconds(CalculateTools::ConvertToTicks("1970-01-02 08:00")), 86400);
}

TEST(UnixTimeTest, EveryIntegerAScriptMayPassGivesTheExactQuotient) {
  using Limits = std::numeric_limits<std::int64_t>;
  const std::int64_t start = CalculateTools::UnixStartTicks();
  // The values gather around Limits::min() + start because ticks - start no longer fits 64 bits
  // for anything below it. The entries just under, at and just over that border check both sides
  // of the overflow.
  for (std::int64_t ticks : {Limits::min(), Limits::min() + 1, Limits::min() + 999, Limits::min() + start - 1,
                             Limits::min() + start, Limits::min() + start + 1, std::int64_t{-1},
                             std::int64_t{0}, Limits::max() - 1, Limits::max()}) {
    // The reference is computed in 128 bits, where the subtraction cannot overflow. After the
    // division by 1000 the quotient fits 64 bits again, so the cast loses nothing.
    auto exact = static_cast<std::int64_t>((static_cast<__int128>(ticks) - start) / 1000);
    EXPECT_EQ(CalculateTools::SysTicksToUnixSeconds(ticks), exact) << ticks;
  }
}

TEST(UnixTimeTest, NowIsLocalWallClockSecondsSince0800) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Adding tm_gmtoff turns the UTC count into local wall clock seconds, and 8 hours come off
  // because the count starts at 08:00. In a UTC+8 zone the two cancel and the result equals now;
  // in UTC it is 28800 less.
  std::int64_t expected = static_cast<std::int64_t>(now) + local.tm_gmtoff - 8 * 3600;
  // The clock is read twice, once here and once inside UnixSecondsNow, so a small difference is
  // allowed.
  EXPECT_NEAR(static_cast<double>(CalculateTools::UnixSecondsNow()), static_cast<double>(expected), 2.0);
}

TEST(FrameClockTest, MillisecondsOfTheFloatClock) {
  EXPECT_EQ(CalculateTools::CurremtMSeconds(), 0);  // no engine
  engine::Engine engine;
  // Three steps of 0.1 s have no exact binary sum. Since the result is truncated, a total slightly
  // below 0.3 would show as 299, which the next check rules out.
  for (int i = 0; i < 3; ++i)
    engine.Step(0.1);
  EXPECT_EQ(CalculateTools::CurremtMSeconds(), 300);
  engine.Step(0.0005);  // 300.5 milliseconds are truncated, not rounded
  EXPECT_EQ(CalculateTools::CurremtMSeconds(), 300);
  // The half millisecond from the previous step is still in the clock: 0.3005 + 1234.5 = 1234.8005
  // s, which truncates to 1234800 ms.
  engine.Step(1234.5);
  EXPECT_EQ(CalculateTools::CurremtMSeconds(), 1234800);
}

// --- bytes
// --------------------------------------------------------------------------------------------------

TEST(CopyBytesTest, CopiesBetweenAndWithinBuffers) {
  std::vector<std::uint8_t> from{1, 2, 3, 4, 5}, to(5, 0);
  // The destination and its offset come first, then the source and its offset, then the count:
  // bytes 2 to 4 of from (3, 4, 5) land at 1 to 3 of to.
  EXPECT_TRUE(CalculateTools::CopyBytes(to, 1, from, 2, 3));
  EXPECT_THAT(to, ElementsAre(0, 3, 4, 5, 0));
  std::vector<std::uint8_t> same{1, 2, 3, 4, 5};
  // Source and destination overlap with the destination ahead. A plain ascending byte loop would
  // read bytes it had just written and give 1, 1, 1, 1, 1.
  EXPECT_TRUE(CalculateTools::CopyBytes(same, 1, same, 0, 4));  // overlapping forwards
  EXPECT_THAT(same, ElementsAre(1, 1, 2, 3, 4));
  EXPECT_TRUE(CalculateTools::CopyBytes(same, 0, same, 1, 4));  // and backwards
  EXPECT_THAT(same, ElementsAre(1, 2, 3, 4, 4));
  // An offset equal to the buffer's size is in range as long as the count is zero.
  EXPECT_TRUE(CalculateTools::CopyBytes(to, 5, from, 5, 0));
}

TEST(CopyBytesTest, RangesOutsideTheBuffersCopyNothing) {
  std::vector<std::uint8_t> from{1, 2, 3}, to(3, 0);
  // Each case breaks one rule: the source range runs past the end, the destination range does,
  // either offset is negative, the count is negative, or an offset lies beyond the end (4 in a
  // buffer of 3), which is refused even for zero bytes.
  for (auto [offsetTo, offsetFrom, count] :
       {std::tuple{0, 1, 3}, {1, 0, 3}, {-1, 0, 1}, {0, -1, 1}, {0, 0, -1}, {4, 0, 0}}) {
    // A fresh capture per case makes the count of one error line apply to that single call.
    engine::LogCapture capture;
    EXPECT_FALSE(CalculateTools::CopyBytes(to, offsetTo, from, offsetFrom, count));
    EXPECT_EQ(capture.Texts(engine::LogLevel::Error).size(), 1u);
  }
  // Checked once after the loop, because a partial copy by any of the refused calls would still be
  // visible here.
  EXPECT_THAT(to, ElementsAre(0, 0, 0));
}

}  // namespace

// The pieces of a bundle download that need no server: line selection, list lines, SHA-256 versions,
// module bookkeeping and the number format of the progress events.

#include "hotupdate/version_lists.h"

#include <gmock/gmock.h>

#include "engine/log.h"
#include "hotupdate/download_progress.h"
#include "hotupdate/game_modules.h"
#include "hotupdate/progress_text.h"

namespace {

using hotupdate::VersionTable;
using ::testing::ElementsAre;

// The table below fills these by position, so the order of the fields matters. `line` is a whole
// list line, name and version together.
struct SelectionCase {
  std::vector<std::string> expect;
  std::vector<std::string> exclude;
  const char* line;
  bool selected;
};

class SelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTest, FollowsTheExpectAndExcludeTable) {
  const auto& c = GetParam();
  EXPECT_EQ(hotupdate::IsSelected(c.line, c.expect, c.exclude), c.selected);
}

// With one list, a line must contain an expected text or must not contain an excluded one. With
// both, an expected text wins over an excluded one: "audio/games/a.ab#1" holds both and is
// selected, and "ui/a.ab#1" holds neither and is selected too. Matches count anywhere in the line,
// not just at its start.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionTest,
    ::testing::Values(SelectionCase{{}, {}, "games/a.ab#1", true},
                      SelectionCase{{"games/"}, {}, "games/a.ab#1", true},
                      SelectionCase{{"games/"}, {}, "audio/a.ab#1", false},
                      SelectionCase{{}, {"audio"}, "games/a.ab#1", true},
                      SelectionCase{{}, {"audio"}, "audio/a.ab#1", false},
                      SelectionCase{{}, {"audio"}, "ui/a.ab#audio2", false},  // the version counts too
                      SelectionCase{{"games/"}, {"audio"}, "audio/games/a.ab#1", true},
                      SelectionCase{{"games/"}, {"audio"}, "ui/a.ab#1", true},
                      SelectionCase{{"games/"}, {"audio"}, "audio/a.ab#1", false}));

TEST(VersionLinesTest, SplitsParsesAndSkipsWhatIsNoEntry) {
  // A carriage return goes with its line feed, while a blank line in the middle stays as an empty
  // string, so the parser has to cope with one.
  EXPECT_THAT(hotupdate::SplitLines("a#1\r\nb#2\n\nc#3"), ElementsAre("a#1", "b#2", "", "c#3"));
  // The name ends at the first '#' and the version at the second; an empty version still makes an
  // entry.
  EXPECT_EQ(hotupdate::ParseVersionLine("a/b.ab#v1#ignored"), (hotupdate::VersionEntry{"a/b.ab", "v1"}));
  EXPECT_EQ(hotupdate::ParseVersionLine("a#"), (hotupdate::VersionEntry{"a", ""}));
  engine::LogCapture log;
  EXPECT_EQ(hotupdate::ParseVersionLine(""), std::nullopt);
  EXPECT_EQ(hotupdate::ParseVersionLine("no hash"), std::nullopt);
  EXPECT_EQ(hotupdate::ParseVersionLine("#1"), std::nullopt);
  // This line has a name and a version and is refused for its length alone.
  EXPECT_EQ(hotupdate::ParseVersionLine(std::string(5000, 'a') + "#1"), std::nullopt);
  // Four inputs were refused but three warnings are expected, so one kind of refusal is silent.
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 3u);
}

TEST(VersionLinesTest, OnlyASixtyFourHexVersionIsCheckedAgainstTheBytes) {
  const std::vector<std::uint8_t> abc = {'a', 'b', 'c'};
  const std::string sha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(hotupdate::Sha256Hex(abc), sha);
  EXPECT_TRUE(hotupdate::BytesMatchVersion(abc, sha));
  std::string upper = sha;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (auto& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(hotupdate::BytesMatchVersion(abc, upper));
  const std::vector<std::uint8_t> abd = {'a', 'b', 'd'};
  EXPECT_FALSE(hotupdate::BytesMatchVersion(abd, sha));
  // "1.0.3" is not 64 hex digits, so there is nothing to compare with and other bytes pass as
  // well.
  EXPECT_TRUE(hotupdate::BytesMatchVersion(abd, "1.0.3"));
}

// The name is the part after the folder, up to the next dot or slash: "drum.v2.ab" gives "drum"
// and "cards/table.ab" gives "cards".
TEST(GameModulesTest, ModuleNamesComeFromGamesAndAudioButNotCommon) {
  EXPECT_EQ(hotupdate::GameModuleName("games/fishing.ab"), "fishing");
  EXPECT_EQ(hotupdate::GameModuleName("audio/drum.v2.ab"), "drum");
  EXPECT_EQ(hotupdate::GameModuleName("games/cards/table.ab"), "cards");
  EXPECT_EQ(hotupdate::GameModuleName("games/common.ab"), std::nullopt);
  EXPECT_EQ(hotupdate::GameModuleName("ui/main.ab"), std::nullopt);
}

TEST(GameModulesTest, AnOutOfDateLocalEntryTakesItsModuleOut) {
  VersionTable all, selected, local;
  all.Set("games/fish.ab", "2");
  all.Set("games/fish.extra", "1");
  all.Set("games/cards.ab", "1");
  selected = all;
  local.Set("games/fish.ab", "2");
  local.Set("games/fish.extra", "0");  // stale
  local.Set("games/cards.ab", "1");
  hotupdate::GameModules modules;
  // The first call compares equal tables and finds nothing stale. The second finds fish.extra at
  // "0" against "1", which takes out the whole of fish although fish.ab is current.
  modules.GenLoadedGames(selected, all);
  modules.GenLoadedGames(local, all);
  // Saving comes before clearing: GameLoaded still knows cards once the pending list is empty, so
  // it answers from what was saved.
  modules.SaveLoadGame();
  modules.ClearPending();
  EXPECT_FALSE(modules.GameLoaded("fish"));
  EXPECT_TRUE(modules.GameLoaded("cards"));
  EXPECT_TRUE(modules.Pending().empty());
}

// Seven significant digits are kept: 1234567 is written out, 10000000 needs eight and turns to an
// exponent, and the small error of the float sum is rounded away to 1.2.
TEST(ProgressTextTest, NumbersAreFloatsInTheGeneralFormat) {
  EXPECT_EQ(hotupdate::FormatProgressNumber(5), "5");
  EXPECT_EQ(hotupdate::FormatProgressNumber(2.8f), "2.8");
  EXPECT_EQ(hotupdate::FormatProgressNumber(0.1f * 3 + 0.9f), "1.2");
  EXPECT_EQ(hotupdate::FormatProgressNumber(1234567.0f), "1234567");
  EXPECT_EQ(hotupdate::FormatProgressNumber(10000000.0f), "1E+07");
  EXPECT_EQ(hotupdate::FormatProgressNumber(1.0f / 3), "0.3333333");
  // The last part may contain underscores itself, so a reader can split only at the first two.
  EXPECT_EQ(hotupdate::ProgressText(2.1f, 3, "x_y"), "2.1_3_x_y");
}

}  // namespace

namespace {

// 40 of 100 over 10 cells fills 40 * 10 / 100 = 4 of them.
TEST(ProgressBarTest, FillsItsCellsByTheShareSaved) {
  EXPECT_EQ(hotupdate::ProgressBarText({.saved = 40, .toFetch = 100, .running = 4}, 10),
            "[####------]  40/100 archives, 4 in flight");
  EXPECT_EQ(hotupdate::ProgressBarText({.saved = 3, .toFetch = 3, .running = 0, .finished = true}, 4),
            "[####] 3/3 archives, 0 in flight");
}

TEST(ProgressBarTest, AWatcherSeesEveryReportUntilItIsRemoved) {
  std::vector<std::size_t> seen;
  hotupdate::WatchDownloads([&](const hotupdate::DownloadProgress& p) { seen.push_back(p.saved); });
  hotupdate::ReportDownloadProgress({.saved = 1, .toFetch = 2});
  // An empty function removes the watcher. The lambda refers to the local `seen`, so it must be
  // gone before the test returns, or a later report would write to a dead vector.
  hotupdate::WatchDownloads({});
  hotupdate::ReportDownloadProgress({.saved = 2, .toFetch = 2});
  EXPECT_THAT(seen, ElementsAre(1u));
}

}  // namespace

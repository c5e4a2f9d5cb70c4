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
  EXPECT_THAT(hotupdate::SplitLines("a#1\r\nb#2\n\nc#3"), ElementsAre("a#1", "b#2", "", "c#3"));
  EXPECT_EQ(hotupdate::ParseVersionLine("a/b.ab#v1#ignored"), (hotupdate::VersionEntry{"a/b.ab", "v1"}));
  EXPECT_EQ(hotupdate::ParseVersionLine("a#"), (hotupdate::VersionEntry{"a", ""}));
  engine::LogCapture log;
  EXPECT_EQ(hotupdate::ParseVersionLine(""), std::nullopt);
  EXPECT_EQ(hotupdate::ParseVersionLine("no hash"), std::nullopt);
  EXPECT_EQ(hotupdate::ParseVersionLine("#1"), std::nullopt);
  EXPECT_EQ(hotupdate::ParseVersionLine(std::string(5000, 'a') + "#1"), std::nullopt);
  EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 3u);
}

TEST(VersionLinesTest, OnlyASixtyFourHexVersionIsCheckedAgainstTheBytes) {
  const std::vector<std::uint8_t> abc = {'a', 'b', 'c'};
  const std::string sha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(hotupdate::Sha256Hex(abc), sha);
  EXPECT_TRUE(hotupdate::BytesMatchVersion(abc, sha));
  std::string upper = sha;
  for (auto& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(hotupdate::BytesMatchVersion(abc, upper));
  const std::vector<std::uint8_t> abd = {'a', 'b', 'd'};
  EXPECT_FALSE(hotupdate::BytesMatchVersion(abd, sha));
  EXPECT_TRUE(hotupdate::BytesMatchVersion(abd, "1.0.3"));
}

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
  modules.GenLoadedGames(selected, all);
  modules.GenLoadedGames(local, all);
  modules.SaveLoadGame();
  modules.ClearPending();
  EXPECT_FALSE(modules.GameLoaded("fish"));
  EXPECT_TRUE(modules.GameLoaded("cards"));
  EXPECT_TRUE(modules.Pending().empty());
}

TEST(ProgressTextTest, NumbersAreFloatsInTheGeneralFormat) {
  EXPECT_EQ(hotupdate::FormatProgressNumber(5), "5");
  EXPECT_EQ(hotupdate::FormatProgressNumber(2.8f), "2.8");
  EXPECT_EQ(hotupdate::FormatProgressNumber(0.1f * 3 + 0.9f), "1.2");
  EXPECT_EQ(hotupdate::FormatProgressNumber(1234567.0f), "1234567");
  EXPECT_EQ(hotupdate::FormatProgressNumber(10000000.0f), "1E+07");
  EXPECT_EQ(hotupdate::FormatProgressNumber(1.0f / 3), "0.3333333");
  EXPECT_EQ(hotupdate::ProgressText(2.1f, 3, "x_y"), "2.1_3_x_y");
}

}  // namespace

namespace {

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
  hotupdate::WatchDownloads({});
  hotupdate::ReportDownloadProgress({.saved = 2, .toFetch = 2});
  EXPECT_THAT(seen, ElementsAre(1u));
}

}  // namespace

namespace {

TEST(VersionTableTest, KeepsOrderAcrossResetsAndErasuresAndViewsItsSharedText) {
  auto text = std::make_shared<const std::string>("a#1\nb#2\nc#3\n");
  VersionTable table(text);
  hotupdate::ForEachLine(*text, [&](std::string_view line) {
    if (auto entry = hotupdate::ParseVersionLineView(line)) table.Set(entry->name, entry->version);
  });
  table.Set("b", "changed");  // in place, from outside the text
  table.Set("d", "4");
  table.Erase("a");
  table.Erase("missing");
  std::vector<std::string> seen;
  for (const auto entry : table)
    seen.push_back(std::string(entry.name) + "=" + std::string(entry.version));
  EXPECT_EQ(seen, (std::vector<std::string>{"b=changed", "c=3", "d=4"}));
  EXPECT_EQ(table.Size(), 3u);
  EXPECT_FALSE(table.Find("a"));
  EXPECT_EQ(table.Find("c"), std::string_view("3"));
  // "c" and its version are the shared text's own bytes, not a copy.
  EXPECT_GE(table.Find("c")->data(), text->data());
  EXPECT_LT(table.Find("c")->data(), text->data() + text->size());
  table.Set("a", "again");  // an erased name comes back at the end
  std::string last;
  for (const auto entry : table)
    last = entry.name;
  EXPECT_EQ(last, "a");

  VersionTable same;
  for (const char* name : {"b", "c", "d", "a"})
    same.Set(name, *table.Find(name));
  EXPECT_TRUE(same == table);
  same.Set("d", "other");
  EXPECT_FALSE(same == table);
}

TEST(VersionTableTest, AHundredThousandNamesSetAndMostErasedKeepTheRestInOrder) {
  VersionTable table;
  for (int i = 0; i < 100000; ++i)
    table.Set("n" + std::to_string(i), std::to_string(i));
  for (int i = 0; i < 100000; ++i)
    if (i % 10 != 0) table.Erase("n" + std::to_string(i));
  ASSERT_EQ(table.Size(), 10000u);
  int expected = 0;
  for (const auto entry : table) {
    ASSERT_EQ(entry.name, "n" + std::to_string(expected));
    ASSERT_EQ(table.Find(entry.name), std::string_view(std::to_string(expected)));
    expected += 10;
  }
  EXPECT_FALSE(table.Find("n11"));
}

TEST(VersionListsTest, EachLineIsWhatSplitLinesGives) {
  for (std::string text : {"", "a", "a\n", "a\r\nb\r\n", "\n\n", "x\ry\nz", "\r"}) {
    std::vector<std::string> lines;
    hotupdate::ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, hotupdate::SplitLines(text)) << text;
  }
}

}  // namespace

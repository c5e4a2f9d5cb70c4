// The download plan as a table: server, local and packaged lists, the expect and exclude words, and
// which names have a place and a file, in; what is current, copied, fetched and removed, out.

#include "hotupdate/download_plan.h"

#include <gmock/gmock.h>

#include <set>

namespace {

using hotupdate::ArchiveSource;
using ::testing::ElementsAreArray;

// One row of the plan table. Local and packaged entries are written "name#version", like the
// server's lines. The sources string has one letter per selected server entry, in server order, so
// its length also checks the selection. The rewrite flag tells whether the local list on disk no
// longer matches what the plan found.
struct PlanCase {
  const char* what;
  std::string server;
  std::vector<std::string> local;
  std::vector<std::string> packaged;
  std::vector<std::string> expect, exclude;
  std::set<std::string> missingFiles;  // local entries whose file was deleted by hand
  std::set<std::string> refused;       // names with no place inside the root
  std::string sources;                 // per selected entry: C current, P package, S server
  std::vector<std::string> outOfDate;
  std::vector<std::string> onDisk;  // name#version
  bool rewrite;
};

// Turns the sources into a string, so a failing row shows the whole plan at once, such as "CSSC".
std::string Letters(const std::vector<ArchiveSource>& sources) {
  std::string letters;
  for (ArchiveSource source : sources)
    letters += source == ArchiveSource::Current ? 'C' : source == ArchiveSource::Package ? 'P' : 'S';
  return letters;
}

class DownloadPlanTest : public ::testing::TestWithParam<PlanCase> {};

// Runs the three steps in the order they depend on each other: the server list is filtered by the
// words and refused names, the local list is checked against the files present, and PlanSources
// compares both with the packaged list. The two lambdas stand in for the file system, so no row
// touches the disk.
TEST_P(DownloadPlanTest, SelectsAndChoosesEachArchivesSource) {
  const PlanCase& c = GetParam();
  auto server = hotupdate::SelectServerEntries(
      std::make_shared<const std::string>(c.server), c.expect, c.exclude,
      [&](std::string_view name) { return !c.refused.count(std::string(name)); });
  auto local = hotupdate::ReadLocalList(
      c.local, [&](std::string_view name) { return !c.missingFiles.count(std::string(name)); });
  auto plan = hotupdate::PlanSources(server, local, c.packaged);
  EXPECT_EQ(Letters(plan.sources), c.sources);
  EXPECT_THAT(plan.outOfDate, ElementsAreArray(c.outOfDate));
  std::vector<std::string> onDisk;
  for (const auto entry : plan.onDisk)
    onDisk.push_back(std::string(entry.name) + "#" + std::string(entry.version));
  // The order counts here as well: kept entries are expected in the order of the local list.
  EXPECT_THAT(onDisk, ElementsAreArray(c.onDisk));
  EXPECT_EQ(plan.rewriteLocalList, c.rewrite);
}

// The third entry's version contains "audio", which is also in the second entry's name, so a word
// search over names alone would give a different selection.
const std::string kServer = "games/a.ab#1\naudio/b.ab#2\nui/c.ab#audio-7\nui/d.ab#4\n";

// In CurrentAndOutOfDateLocalEntries a and d match the server (C), b has another version (S, and
// out of date) and c is not held locally (S), hence "CSSC". A hand-deleted file is fetched but not
// listed as out of date, as there is no file to remove. With both word lists set, an entry is
// selected if it matches an expect word or matches no exclude word: audio/b.ab by the first,
// games/a.ab by the second. A packaged copy counts only at the server's exact version.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadPlanTest,
    ::testing::Values(
        PlanCase{"NothingLocal", kServer, {}, {}, {}, {}, {}, {}, "SSSS", {}, {}, false},
        PlanCase{"ExpectWord", kServer, {}, {}, {"games/"}, {}, {}, {}, "S", {}, {}, false},
        // The whole line counts: ui/c.ab's version holds the word.
        PlanCase{"ExcludeWordVersionIncluded", kServer, {}, {}, {}, {"audio"}, {}, {}, "SS", {}, {}, false},
        PlanCase{"ExpectOrNotExcluded", kServer, {}, {}, {"audio/"}, {"ui/"}, {}, {}, "SS", {}, {}, false},
        PlanCase{"CurrentAndOutOfDateLocalEntries",
                 kServer,
                 {"games/a.ab#1", "audio/b.ab#old", "ui/d.ab#4"},
                 {},
                 {},
                 {},
                 {},
                 {},
                 "CSSC",
                 {"audio/b.ab"},
                 {"games/a.ab#1", "ui/d.ab#4"},
                 true},
        PlanCase{"AHandDeletedFileIsFetchedAgain",
                 kServer,
                 {"games/a.ab#1", "ui/d.ab#4"},
                 {},
                 {},
                 {},
                 {"games/a.ab"},
                 {},
                 "SSSC",
                 {},
                 {"ui/d.ab#4"},
                 true},
        PlanCase{"PackagedCopiesOfTheServersVersion",
                 kServer,
                 {},
                 {"games/a.ab#1", "audio/b.ab#old", "ui/d.ab#4"},
                 {},
                 {},
                 {},
                 {},
                 "PSSP",
                 {},
                 {},
                 false},
        // An unselected local entry keeps its file and entry, whatever its version.
        PlanCase{"UnselectedLocalEntriesStay",
                 kServer,
                 {"audio/b.ab#old", "gone.ab#1"},
                 {},
                 {"games/"},
                 {},
                 {},
                 {},
                 "S",
                 {},
                 {"audio/b.ab#old", "gone.ab#1"},
                 false},
        PlanCase{"ARefusedNameIsLeftOut", kServer, {}, {}, {}, {}, {}, {"audio/b.ab"}, "SSS", {}, {}, false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace

namespace {

// These have only the shape of a SHA-256 in lower-case hex, 64 characters; nothing here is hashed.
const std::string kShaA(64, 'a');
const std::string kShaB(64, 'b');

TEST(ArchiveSizesTest, ReadsNamesFromTheRightAndSkipsEveryOtherShape) {
  // The size and digest are the last two fields, so a name may itself contain '#'. The five
  // skipped lines are the one without a size, the negative size, the upper-case digest, the size
  // one above 268435456, and the empty name. The blank last line is not counted as skipped.
  auto text = std::make_shared<const std::string>(
      "a.ab#12#" + kShaA + "\n" + "odd#name.ab#7#" + kShaB + "\r\n" + "no size#" + kShaA + "\n" +
      "negative.ab#-1#" + kShaA + "\n" + "upper.ab#3#" + std::string(64, 'A') + "\n" + "huge.ab#268435457#" +
      kShaA + "\n" + "#5#" + kShaA + "\n" + "a.ab#99#" + kShaA + "\n" + "\n");
  hotupdate::ArchiveSizes sizes(text);
  EXPECT_EQ(sizes.Size(), 2u);
  EXPECT_EQ(sizes.Skipped(), 5u);  // the repeated a.ab is no other shape: the first stays
  EXPECT_EQ(sizes.BytesOf("a.ab", kShaA), 12u);
  EXPECT_EQ(sizes.BytesOf("odd#name.ab", "v2"), 7u);      // a version that is no SHA-256 takes the size
  EXPECT_EQ(sizes.BytesOf("a.ab", kShaB), std::nullopt);  // another version than the one measured
  EXPECT_EQ(sizes.BytesOf("huge.ab", kShaA), std::nullopt);
  EXPECT_EQ(sizes.BytesOf("missing.ab", kShaA), std::nullopt);
}

TEST(ArchiveSizesTest, WhatThePackerWritesReadsBack) {
  // Zero and 268435456 are the two ends of the accepted size range, so both must survive writing
  // and reading.
  const std::string text = hotupdate::WriteArchiveSizes({{"x/y.ab", 0, kShaA}, {"z.ab", 268435456, kShaB}});
  EXPECT_EQ(text, "x/y.ab#0#" + kShaA + "\nz.ab#268435456#" + kShaB + "\n");
  hotupdate::ArchiveSizes sizes(std::make_shared<const std::string>(text));
  EXPECT_EQ(sizes.BytesOf("x/y.ab", kShaA), 0u);
  EXPECT_EQ(sizes.BytesOf("z.ab", kShaB), 268435456u);
}

TEST(FiguresToFetchTest, CountOnlyWhatTheServerSendsAndAreUnknownWhenASizeIsMissing) {
  const std::string list = "a.ab#" + kShaA + "\nb.ab#" + kShaB + "\nc.ab#3\n";
  auto server = hotupdate::SelectServerEntries(std::make_shared<const std::string>(list), {}, {},
                                               [](std::string_view) { return true; });
  auto local = hotupdate::ReadLocalList({"a.ab#" + kShaA}, [](std::string_view) { return true; });
  auto plan = hotupdate::PlanSources(server, local, {"c.ab#3"});  // a current, b fetched, c copied
  // No size is given for c.ab, yet the total stays known: c.ab is copied from the package and its
  // size is never needed. Only b.ab counts, giving 1 archive and 20 bytes, while a.ab's 100 stay
  // out because it is current.
  hotupdate::ArchiveSizes sizes(
      std::make_shared<const std::string>("a.ab#100#" + kShaA + "\nb.ab#20#" + kShaB + "\n"));
  auto figures = hotupdate::FiguresToFetch(plan, server.selected, &sizes);
  EXPECT_EQ(figures.archives, 1u);
  EXPECT_EQ(figures.bytes, 20u);
  EXPECT_EQ(hotupdate::FiguresToFetch(plan, server.selected, nullptr).bytes, std::nullopt);
  // The name b.ab is present but was measured for another digest, so its size does not apply. The
  // byte total becomes unknown while the archive count is still given.
  hotupdate::ArchiveSizes other(std::make_shared<const std::string>("b.ab#20#" + kShaA + "\n"));
  EXPECT_EQ(hotupdate::FiguresToFetch(plan, server.selected, &other).bytes, std::nullopt);
  EXPECT_EQ(hotupdate::FiguresToFetch(plan, server.selected, &other).archives, 1u);
}

}  // namespace

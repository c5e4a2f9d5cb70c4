// The `path` command's unit: map text, query lines, answers and error texts (its picture: tests/render).

#include "gameplay/pathfinding/path_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pathfindingtest {
namespace {

using gameplay::pathtool::AnsweredPath;
using gameplay::pathtool::ParsePathText;
using gameplay::pathtool::ParseQuery;
using gameplay::pathtool::PathMap;
using gameplay::pathtool::PathQuery;
using gameplay::pathtool::PathToolOptions;
using gameplay::pathtool::QueryKind;
using gameplay::pathtool::ReadMap;
using gameplay::pathtool::RunPathTool;
using testing::ElementsAre;
using testing::IsEmpty;

// The name passed here is what every map message starts with, so the expected texts below begin
// with "m.txt:" and a line number.
std::optional<PathMap> Read(const std::string& text, std::vector<std::string>& errors) {
  std::istringstream in(text);
  return ReadMap(in, "m.txt", errors);
}

// Splits on newlines and keeps empty lines, because an empty output line is the answer for "no
// path". A final newline adds no entry: "a\n\nb\n" gives "a", "", "b", and empty text gives
// nothing.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

struct ToolRun {
  int code;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

// Runs the whole command on in-memory streams. Messages about the map carry the name "m.txt",
// those about queries "stdin".
ToolRun RunTool(const std::string& map, const std::string& queries) {
  std::istringstream mapIn(map), queryIn(queries);
  std::ostringstream out, err;
  const int code = RunPathTool(mapIn, queryIn, out, err, PathToolOptions{"m.txt", "", {}});
  return ToolRun{code, Lines(out.str()), Lines(err.str())};
}

TEST(PathToolTest, ReadsTheMapRowsAsCellsAndLeavesThePaddingBlocked) {
  std::vector<std::string> errors;
  // The first row ends in a carriage return and a blank line follows the last row; neither may
  // cause a message.
  const auto map = Read("5 3\n.#...\r\n.....\n##..#\n\n", errors);
  ASSERT_TRUE(map);
  EXPECT_THAT(errors, IsEmpty());
  EXPECT_EQ(map->width, 5);
  EXPECT_EQ(map->height, 3);
  // The side is the smallest power of two that holds the larger size, here 8 for 5, so columns 5
  // to 7 and rows 3 to 7 are padding.
  EXPECT_EQ(map->grid.gridSizeXNum, 8);
  const auto& g = map->grid.fixedObstruction;
  EXPECT_EQ(g(0, 0), 1);
  EXPECT_EQ(g(1, 0), 0);
  EXPECT_EQ(g(4, 0), 1);  // the carriage return is not a cell
  // Cells are addressed column first: (0, 2) is the first character of the third row, "##..#".
  EXPECT_EQ(g(0, 2), 0);
  EXPECT_EQ(g(3, 2), 1);
  EXPECT_EQ(g(5, 1), 0);  // padding
  EXPECT_EQ(g(0, 3), 0);
}

TEST(PathToolTest, MalformedMapLinesAreNamedAndTheRestIsRead) {
  struct Case {
    std::string text;
    bool usable;
    std::vector<std::string> errors;
  };
  for (const Case& c : std::vector<Case>{
           {"", false, {"m.txt:1: the map is empty; expected its size as \"W H\""}},
           {"5\n", false, {"m.txt:1: expected the map size as \"W H\" (two whole numbers)"}},
           {"5 x\n", false, {"m.txt:1: expected the map size as \"W H\" (two whole numbers)"}},
           {"5 3 1\n", false, {"m.txt:1: expected the map size as \"W H\" (two whole numbers)"}},
           {"0 3\n", false, {"m.txt:1: map size 0 x 3 is outside 1 to 4096"}},
           {"5000 3\n", false, {"m.txt:1: map size 5000 x 3 is outside 1 to 4096"}},
           {"3 2\n..\n...\n",
            true,
            {"m.txt:2: row 0 has 2 cells, expected 3; the missing cells stay blocked"}},
           {"3 2\n....\n...\n",
            true,
            {"m.txt:2: row 0 is longer than the width 3; the cells beyond it are ignored"}},
           {"3 2\n...\n.x.\n",
            true,
            {"m.txt:3: unexpected character 'x' in column 2 (use '.' and '#'); that cell stays blocked"}},
           {"3 3\n...\n",
            true,
            {"m.txt:3: the map ends after 1 of its 3 rows; the missing rows stay blocked"}},
           {"3 1\n...\n\n...\n",
            true,
            {"m.txt:4: more rows than the map height 1; the rest of the file is ignored"}},
       }) {
    // A fresh list for each case, compared whole, so one fault must give exactly one message.
    std::vector<std::string> errors;
    EXPECT_EQ(Read(c.text, errors).has_value(), c.usable) << c.text;
    EXPECT_EQ(errors, c.errors) << c.text;
  }
  std::vector<std::string> errors;
  // Reading goes on after a bad cell and a short row: in ".x." only column 1 stays blocked, and in
  // "." columns 1 and 2 do.
  const auto map = Read("3 2\n.x.\n.\n", errors);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->grid.fixedObstruction(0, 0), 1);
  EXPECT_EQ(map->grid.fixedObstruction(1, 0), 0);
  EXPECT_EQ(map->grid.fixedObstruction(2, 0), 1);
  EXPECT_EQ(map->grid.fixedObstruction(0, 1), 1);
  EXPECT_EQ(map->grid.fixedObstruction(1, 1), 0);
}

TEST(PathToolTest, QueryLines) {
  std::string error;
  auto q = ParseQuery("plain 1 2 3 4", error);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->kind, QueryKind::Plain);
  EXPECT_EQ(q->startX, 1);
  EXPECT_EQ(q->endY, 4);
  // Spaces and tabs may surround and separate the words in any number. A negative cell parses,
  // since only the grid can tell which cells lie outside it.
  q = ParseQuery("  fast\t0 0  -1 7 ", error);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->kind, QueryKind::Fast);
  EXPECT_EQ(q->endX, -1);
  const std::string shape = "expected \"plain SX SY EX EY\" or \"fast SX SY EX EY\"";
  // A number must use up its whole word and fit its type: 99999999999 needs more than 32 bits and
  // is refused instead of wrapping. The kind is case-sensitive.
  for (auto [line, message] : std::vector<std::pair<std::string, std::string>>{
           {"walk 1 2 3 4", "unknown query 'walk'; " + shape},
           {"plain 1 2 3", shape},
           {"fast 1 2 3 4 5", shape},
           {"plain 1 2 3 4x", "'4x' is not a whole number; " + shape},
           {"plain 1 2 3 99999999999", "'99999999999' is not a whole number; " + shape},
           {"Plain 1 2 3 4", "unknown query 'Plain'; " + shape},
       }) {
    // The same string serves all cases, so each failure must replace the previous text, not add to
    // it.
    EXPECT_FALSE(ParseQuery(line, error)) << line;
    EXPECT_EQ(error, message);
  }
}

TEST(PathToolTest, AnswersEachQueryOnItsLineAndGoesOnAfterBadOnes) {
  const std::string map =
      "8 8\n........\n........\n........\n........\n........\n........\n........\n.......#\n";
  const ToolRun run = RunTool(map,
                              "plain 1 1 4 1\n"
                              "fast 1 1 4 1\n"
                              "\n"
                              "fast 1 1 7 7\n"
                              "jump 1 1 4 1\n"
                              "plain 5 7 5 7\n"
                              "fast 0 0 8 0\n"
                              "plain 1 1\n"
                              "fast 0 0 7 6");
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.out, ElementsAre("|1_1|2_1|3_1|4_1", "|1_1|4_1", "", "|5_7", "", "|0_0|7_6"));
  EXPECT_THAT(
      run.err,
      ElementsAre("stdin:5: unknown query 'jump'; expected \"plain SX SY EX EY\" or \"fast SX SY EX EY\"",
                  "stdin:7: a cell lies outside the 8 x 8 grid; no path",
                  "stdin:8: expected \"plain SX SY EX EY\" or \"fast SX SY EX EY\""));

  const ToolRun clean = RunTool(map, "plain 0 0 0 1\n");
  EXPECT_EQ(clean.code, 0);
  EXPECT_THAT(clean.out, ElementsAre("|0_0|0_1"));
  EXPECT_THAT(clean.err, IsEmpty());

  // Without a usable map no query is answered, not even with an empty line.
  const ToolRun unusable = RunTool("8\n", "plain 0 0 0 1\n");
  EXPECT_EQ(unusable.code, 1);
  EXPECT_THAT(unusable.out, IsEmpty());
  EXPECT_THAT(unusable.err, ElementsAre("m.txt:1: expected the map size as \"W H\" (two whole numbers)"));

  // The line has 301 characters. Cut at 256 it would look blank and pass unnoticed; read in full
  // it would be an unknown query. It must give one message, and the next line its answer.
  const ToolRun longLine = RunTool(map, std::string(300, ' ') + "x\nplain 0 0 0 1\n");
  EXPECT_THAT(longLine.err, ElementsAre("stdin:1: the line is longer than 256 characters"));
  EXPECT_THAT(longLine.out, ElementsAre("|0_0|0_1"));
}

TEST(PathToolTest, PathTextsBackToCells) {
  using Cells = std::vector<std::pair<int32_t, int32_t>>;
  // Empty text is a valid path without cells, which differs from the empty optional returned for
  // malformed text.
  EXPECT_EQ(ParsePathText(""), Cells{});
  EXPECT_EQ(ParsePathText("|2_3|3_3|3_4"), (Cells{{2, 3}, {3, 3}, {3, 4}}));
  // The bar opens each cell and does not separate cells, so a missing first bar and a trailing one
  // are both refused.
  EXPECT_FALSE(ParsePathText("2_3"));
  EXPECT_FALSE(ParsePathText("|2_3|"));
  EXPECT_FALSE(ParsePathText("|2-3"));
}

}  // namespace
}  // namespace pathfindingtest

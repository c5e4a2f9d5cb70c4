// The `nodegraph` command of the real program: a canvas in, its phase JSON file out, or an error and no
// file at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Starts the built client as a child process for each conversion and checks its exit code, its
// printed text and the files it leaves against exact expected bytes. Canvases and expected JSON
// come from the source tree, or are written into temporary folders when a test needs a bad or a
// documented input. The exit code is asserted before the output file is compared, so a failed
// conversion shows its own error text first.
const fs::path kCases = fs::path(CLIENT_SOURCE_DIR) / "tests" / "gameplay" / "nodegraph";

// Binary mode keeps the "\r\n" line ends, so comparisons are byte for byte. A file that cannot be
// opened gives an empty string, just like an empty file.
std::string Slurp(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

void Write(const fs::path& path, const std::string& text) {
  // An ofstream does not create folders, so the parents must exist first.
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the whole text is in the file
  // before a program is started on it.
  std::ofstream(path, std::ios::binary) << text;
}

// The fenced block of `language` in a Markdown text, without its fences.
std::string FencedBlock(const std::string& markdown, const std::string& language) {
  // The newline belongs to the search text, so the language must match to the end of its line:
  // "```json5" is not taken for "json".
  const std::string open = "```" + language + "\n";
  auto start = markdown.find(open);
  if (start == std::string::npos) return {};
  start += open.size();
  // Searching from behind the opening fence keeps that fence from being found as the closing one.
  // The result keeps the newline before the closing fence; a block without a closing fence counts
  // as empty.
  auto end = markdown.find("```", start);
  return end == std::string::npos ? std::string() : markdown.substr(start, end - start);
}

TEST(NodeGraphCommand, WritesTheCanvasFileNamedByItsFirstSegment) {
  testsupport::TempDir out;
  // The output name stops at the first dot, so quest.main.xml becomes quest.json, and the folders
  // Assets/Graphs are not repeated under the output folder.
  const std::string canvas = (kCases / "canvases" / "Assets" / "Graphs" / "quest.main.xml").string();
  auto result = testsupport::RunProgram(CLIENT_PROGRAM, {"nodegraph", canvas, "--out", out.String()});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "nodegraph: wrote " + (out / "quest.json").string() + "\n");
  EXPECT_EQ(Slurp(out / "quest.json"), Slurp(kCases / "expected" / "quest.json"));
}

TEST(NodeGraphCommand, ConvertsACyclicGraph) {
  testsupport::TempDir out;
  // The time limit turns a conversion that follows the cycle without end into a failure instead of
  // a hanging test.
  auto result = testsupport::RunProgram(
      CLIENT_PROGRAM, {"nodegraph", (kCases / "canvases" / "cycle.xml").string(), "--out", out.String()},
      {.timeLimit = std::chrono::seconds(20)});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(Slurp(out / "cycle.json"), Slurp(kCases / "expected" / "cycle.json"));
}

TEST(NodeGraphCommand, PrintsTheErrorAndKeepsTheEarlierFile) {
  testsupport::TempDir in, out;
  // The ID "two" is not an integer, so the conversion fails on the node itself, after the file was
  // found and read.
  Write(in / "quest.xml",
        R"(<NodeCanvas><Phases><Phase><Nodes><Node ID="two" /></Nodes></Phase></Phases></NodeCanvas>)");
  Write(out / "quest.json", "earlier");
  auto result = testsupport::RunProgram(CLIENT_PROGRAM,
                                        {"nodegraph", (in / "quest.xml").string(), "--out", out.String()});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "nodegraph: Invalid Int ID for element Node!\n");
  EXPECT_EQ(Slurp(out / "quest.json"), "earlier");
  // Exactly one entry may remain: the earlier quest.json, with no half-written or temporary file
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 1);
}

TEST(NodeGraphCommand, WritesNothingForAMissingCanvas) {
  testsupport::TempDir in, out;
  auto result = testsupport::RunProgram(CLIENT_PROGRAM,
                                        {"nodegraph", (in / "none.xml").string(), "--out", out.String()});
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err,
            "nodegraph: Cannot read canvas file " + (in / "none.xml").string() + ": cannot open the file: No such file or directory!\n");
  EXPECT_TRUE(fs::is_empty(out.Path()));
}

// Each test runs in a process of its own, so the variable set here reaches only this test's program.
TEST(NodeGraphCommand, WritesUnderTheDataFolderByDefault) {
  testsupport::TempDir data;
  // The child inherits this process's environment, which is how the variable reaches the program;
  // no --out is passed below.
  ASSERT_EQ(setenv("XDG_DATA_HOME", data.String().c_str(), 1), 0);
  auto result =
      testsupport::RunProgram(CLIENT_PROGRAM, {"nodegraph", (kCases / "canvases" / "shared.xml").string()});
  // Unset before the assertions, because a failing ASSERT returns from the test at once.
  unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(result.code, 0) << result.err;
  const fs::path written =
      data / "vellandor-client" / "HotResource" / "LuaScript" / "config" / "nodes" / "shared.json";
  EXPECT_EQ(Slurp(written), Slurp(kCases / "expected" / "shared.json"));
}

// The example of docs/nodegraph.md is what the command really does.
TEST(NodeGraphCommand, DocumentedExampleHolds) {
  const std::string doc = Slurp(fs::path(CLIENT_SOURCE_DIR) / "docs" / "nodegraph.md");
  const std::string canvas = FencedBlock(doc, "xml");
  std::string expected;
  // The document has "\n" line ends while the command writes "\r\n", so each newline is widened:
  // "{\n}\n" becomes "{\r\n}\r\n", and "{\r\n}" once the last two characters are cut.
  for (char c : FencedBlock(doc, "json"))
    expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_FALSE(canvas.empty());
  // Without this check a missing JSON block would make size() - 2 wrap round to a huge unsigned
  // number.
  ASSERT_GE(expected.size(), 2u);
  expected.resize(expected.size() - 2);  // no line end after the last brace
  testsupport::TempDir in, out;
  Write(in / "Assets" / "Graphs" / "quest.main.xml", canvas);
  auto result = testsupport::RunProgram(
      CLIENT_PROGRAM,
      {"nodegraph", (in / "Assets" / "Graphs" / "quest.main.xml").string(), "--out", out.String()});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(Slurp(out / "quest.json"), expected);
}

}  // namespace

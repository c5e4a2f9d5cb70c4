// The node graph converter against canvases and the files they must give, written out by hand in
// expected/ (line ends CRLF, no line end after the last brace).
#include "gameplay/nodegraph/xml_parse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gameplay::nodegraph::NodeGraphError;
using gameplay::nodegraph::XmlParse;

// Built from a source directory fixed at compile time, so the fixtures are found whatever folder
// the tests run in. The tests only read below it: canvases go in from here or from a temporary
// folder, the converter writes into a temporary folder, and the result is compared with expected/
// or with text built in the test.
const fs::path kHere = fs::path(CLIENT_SOURCE_DIR) / "tests" / "gameplay" / "nodegraph";

// Binary mode keeps CR and LF as they are on disk, without which the exact comparisons of line
// ends would mean nothing on Windows. A file that cannot be opened gives an empty string, not an
// error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary that is destroyed at the end of the statement, so the text is flushed
// and closed before a converter opens the file. An existing file is cut to nothing first; the
// folder must already exist.
void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct ConvertCase {
  const char* canvas;    // below canvases/
  const char* expected;  // below expected/, also the name of the file written
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; otherwise it
// would dump the bytes of the two pointers.
void PrintTo(const ConvertCase& convert, std::ostream* out) {
  *out << convert.canvas;
}

class ConvertsCanvas : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertsCanvas, ToTheExactFile) {
  testsupport::TempDir out;
  XmlParse parse(out.Path());
  const std::string canvas = (kHere / "canvases" / GetParam().canvas).string();
  const fs::path written = parse.ParseXmlConf(canvas);
  // The canvas's own subfolder must not show up in the output path: Assets/Graphs/quest.main.xml
  // gives quest.json directly in the output folder.
  EXPECT_EQ(written, out / GetParam().expected);
  EXPECT_EQ(ReadAll(out / GetParam().expected), ReadAll(kHere / "expected" / GetParam().expected));
  // Counts the folder's entries, so a temporary or second file left beside the output fails the
  // case.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 1);
}

// The stem of the expected file becomes the test's name, as in quest for quest.json. GoogleTest
// wants these names unique and made of letters, digits and underscores, so a new case needs an
// expected file whose stem fits that.
INSTANTIATE_TEST_SUITE_P(
    Canvases, ConvertsCanvas,
    ::testing::Values(
        // levels in child order, variables with a second colon, a connection given from its input end,
        // and only the last segment up to its first "." naming the output
        ConvertCase{"Assets/Graphs/quest.main.xml", "quest.json"},
        ConvertCase{"shared.xml", "shared.json"},       // a node with two parents is listed once
        ConvertCase{"phases.xml", "phases.json"},       // unrooted and empty phases left out, numbers kept
        ConvertCase{"cycle.xml", "cycle.json"},         // cycles and a self loop end, each node once
        ConvertCase{"ignored.xml", "ignored.json"},     // what is not read stays out
        ConvertCase{"unrooted.xml", "unrooted.json"}),  // nothing to write but the braces
    [](const auto& info) { return fs::path(info.param.expected).stem().string(); });

TEST(XmlParse, CountsEveryPhaseAndKeepsTheParsedNodes) {
  testsupport::TempDir out;
  XmlParse parse(out.Path());
  parse.ParseXmlConf((kHere / "canvases" / "phases.xml").string());
  EXPECT_EQ(parse.PhaseCount(), 4);
  EXPECT_EQ(parse.FileName(), "phases");
  // ASSERT rather than EXPECT, because the lines below index into the list and must not run if it
  // is shorter.
  ASSERT_EQ(parse.SlotsNodes().size(), 4u);
  const auto& first = parse.SlotsNodes()[0];
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].id(), 1);
  EXPECT_EQ(first[0].output_id(), 1);
  EXPECT_EQ(first[1].input_id(), std::vector<int32_t>{2});
  EXPECT_EQ(first[1].output_id(), 0);
  // An empty phase keeps its place in the list, so index 2 is still the third phase and index 3
  // the fourth, even though the written file leaves the empty one out.
  EXPECT_TRUE(parse.SlotsNodes()[2].empty());
  EXPECT_EQ(parse.SlotsNodes()[3][0].name(), "");
  EXPECT_EQ(parse.SlotsNodes()[3][0].Variables().Entries(),
            (std::vector<std::pair<std::string, std::string>>{{"mood", "calm"}}));
}

TEST(XmlParse, SecondConversionStartsAfresh) {
  testsupport::TempDir out;
  XmlParse parse(out.Path());
  parse.ParseXmlConf((kHere / "canvases" / "shared.xml").string());
  parse.ParseXmlConf((kHere / "canvases" / "cycle.xml").string());
  // Anything kept from shared.xml would raise this count or add text to cycle.json.
  EXPECT_EQ(parse.PhaseCount(), 1);
  EXPECT_EQ(ReadAll(out / "cycle.json"), ReadAll(kHere / "expected" / "cycle.json"));
}

TEST(XmlParse, WritesUnderTheEnginesDataFolderByDefault) {
  testsupport::TempDir data;
  engine::Engine engine;
  // The parser below is given no folder and no reference to the engine, so the path has to reach
  // it through state the engine shares. It is set before the parser is built, so it holds whether
  // the parser reads it then or during the conversion.
  engine.Application().SetPersistentDataPath(data.String());
  XmlParse parse;
  const fs::path written = parse.ParseXmlConf((kHere / "canvases" / "shared.xml").string());
  // The test creates none of these nested folders under the data path.
  const fs::path expected = data / "HotResource" / "LuaScript" / "config" / "nodes" / "shared.json";
  EXPECT_EQ(written, expected);
  EXPECT_EQ(ReadAll(expected), ReadAll(kHere / "expected" / "shared.json"));
}

TEST(XmlParse, ReplacesAnEarlierOutput) {
  testsupport::TempDir out;
  // Whole contents are compared afterwards, so new text appended to this, or written over only its
  // beginning, would fail.
  WriteAll(out / "shared.json", "stale text that is longer than nothing at all, and then some more");
  XmlParse parse(out.Path());
  parse.ParseXmlConf((kHere / "canvases" / "shared.xml").string());
  EXPECT_EQ(ReadAll(out / "shared.json"), ReadAll(kHere / "expected" / "shared.json"));
}

TEST(OutputNameOf, IsTheLastSegmentUpToItsFirstDot) {
  using gameplay::nodegraph::OutputNameOf;
  EXPECT_EQ(OutputNameOf("Assets/Graphs/quest.main.xml"), "quest");
  EXPECT_EQ(OutputNameOf("quest.xml"), "quest");
  // Shows the order of the two steps: the segment is taken first, then cut at its dot. Cutting
  // first would give "a" here.
  EXPECT_EQ(OutputNameOf("a.b/c/quest"), "quest");
  // No folder part survives, so a canvas path with ".." in it cannot move the output out of its
  // folder.
  EXPECT_EQ(OutputNameOf("../../etc/passwd.xml"), "passwd");
}

TEST(GetIntegerAttribute, ParsesThirtyTwoBitIntegersOnly) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      R"(<Node a="7" b=" -12 " c="+2147483647" d="-2147483648" e="2147483648" f="1.5" g="" h="+-1" i="0x10" />)"));
  pugi::xml_node node = document.child("Node");
  // The last argument chooses what a bad value does: true throws a NodeGraphError, false gives 0.
  // With false, a caller cannot tell a bad attribute from a real 0.
  EXPECT_EQ(XmlParse::GetIntegerAttribute(node, "a", true), 7);
  EXPECT_EQ(XmlParse::GetIntegerAttribute(node, "b", true), -12);
  EXPECT_EQ(XmlParse::GetIntegerAttribute(node, "c", true), 2147483647);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating that
  // literal would give a wider type.
  EXPECT_EQ(XmlParse::GetIntegerAttribute(node, "d", true), -2147483647 - 1);
  // In turn: one above the largest value, a fraction, an empty value, two signs, hexadecimal, and
  // an attribute the element does not have.
  for (const char* bad : {"e", "f", "g", "h", "i", "missing"}) {
    EXPECT_EQ(XmlParse::GetIntegerAttribute(node, bad, false), 0) << bad;
    try {
      XmlParse::GetIntegerAttribute(node, bad, true);
      // Reached only if nothing was thrown; it records the failure and the loop goes on to the
      // next attribute.
      ADD_FAILURE() << bad << " parsed";
    } catch (const NodeGraphError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("Invalid Int ") + bad + " for element Node!");
    }
  }
}

// A one-phase canvas around `nodes`, with `rest` (objects, connections, roots) after the phases.
std::string Canvas(const std::string& nodes, const std::string& rest) {
  // There is a single phase, which is why the duplicate node error below speaks of phase 1. `rest`
  // lands beside Phases, not inside it.
  return "<NodeCanvas><Phases><Phase><Nodes>" + nodes + "</Nodes></Phase></Phases>" + rest + "</NodeCanvas>";
}

// `what` is also the test's name, so it must be unique and free of spaces and punctuation. `error`
// is the full message, with PATH standing for the canvas path, which is known only once the
// temporary folder exists.
struct BadCanvas {
  const char* what;
  std::string text;
  std::string error;
};

void PrintTo(const BadCanvas& bad, std::ostream* out) {
  *out << bad.what;
}

class RefusesCanvas : public ::testing::TestWithParam<BadCanvas> {};

// The error reaches the caller, and the output already there is neither deleted nor touched.
TEST_P(RefusesCanvas, WithItsErrorAndWritesNothing) {
  // Separate folders, so that the entry count at the end sees only what the converter did and not
  // the canvas.
  testsupport::TempDir in, out;
  // The name matters: quest.xml maps to quest.json, the very file planted below as earlier output.
  const fs::path canvas = in / "quest.xml";
  WriteAll(canvas, GetParam().text);
  WriteAll(out / "quest.json", "earlier output");
  XmlParse parse(out.Path());
  try {
    parse.ParseXmlConf(canvas.string());
    ADD_FAILURE() << "converted";
  } catch (const NodeGraphError& error) {
    std::string expected = GetParam().error;
    // Only the first PATH is replaced, 4 being its length; messages without it are compared as
    // they stand.
    if (auto at = expected.find("PATH"); at != std::string::npos) expected.replace(at, 4, canvas.string());
    EXPECT_EQ(std::string(error.what()), expected);
  }
  EXPECT_EQ(ReadAll(out / "quest.json"), "earlier output");
  // Together with the content check, this also rules out a half-written file left next to the old
  // one.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 1);
}

// For ChildTwice: both connections start at output port 10 of node 1, one listed as 10 to 20 and
// the other backwards as 21 to 10. They end at different ports, but both ports belong to node 2,
// so node 1 would get the same child twice.
const std::string kTwoNodes =
    R"(<Node ID="1"><Port ID="10" name="output" /></Node>)"
    R"(<Node ID="2"><Port ID="20" name="input" /><Port ID="21" name="input" /></Node>)";
// Only ChildTwice uses this. The other cases have no valid root, so their errors must arise even
// for nodes that no root reaches.
const std::string kRoot = R"(<Roots><Root RootID="1" /></Roots>)";

// The NotXml text is 20 characters long, so offset 19, counted from 0, is its last one; that
// wording comes from pugixml. In InputPortTwice the repeated port sits on two different nodes, so
// input port IDs must be unique beyond a single node.
INSTANTIATE_TEST_SUITE_P(
    Errors, RefusesCanvas,
    ::testing::Values(
        BadCanvas{"NodeId", Canvas(R"(<Node ID="one" />)", ""), "Invalid Int ID for element Node!"},
        BadCanvas{"PortId", Canvas(R"(<Node ID="1"><Port name="input" /></Node>)", ""),
                  "Invalid Int ID for element Port!"},
        BadCanvas{"VariableRef",
                  Canvas(R"(<Node ID="1"><Variable name="Variables" refID="9999999999" /></Node>)", ""),
                  "Invalid Int refID for element Variable!"},
        BadCanvas{"ObjectRef",
                  Canvas(R"(<Node ID="1"><Variable name="Variables" refID="1" /></Node>)",
                         R"(<Objects><Object refID="" /></Objects>)"),
                  "Invalid Int refID for element Object!"},
        BadCanvas{"ConnectionPort",
                  Canvas("", R"(<Connections><Connection port1ID="1" port2ID="x" /></Connections>)"),
                  "Invalid Int port2ID for element Connection!"},
        BadCanvas{"RootId", Canvas("", R"(<Roots><Root RootID="1.5" /></Roots>)"),
                  "Invalid Int RootID for element Root!"},
        BadCanvas{
            "InputPortTwice",
            Canvas(
                R"(<Node ID="1"><Port ID="5" name="input" /></Node><Node ID="2"><Port ID="5" name="input" /></Node>)",
                ""),
            "Input port ID 5 entered twice!"},
        BadCanvas{
            "OutputPortTwice",
            Canvas(R"(<Node ID="1"><Port ID="5" name="output" /><Port ID="5" name="output" /></Node>)", ""),
            "Output port ID 5 entered twice!"},
        BadCanvas{"NodeTwice", Canvas(R"(<Node ID="3" name="a" /><Node ID="3" name="b" />)", ""),
                  "Node ID 3 entered twice in phase 1!"},
        BadCanvas{
            "VariableKeyTwice",
            Canvas(R"(<Node ID="4"><Variable name="Variables" refID="1" /></Node>)",
                   "<Objects><Object refID=\"1\"><ArrayOfString><string>hp:1</string><string>hp:2</string>"
                   "</ArrayOfString></Object></Objects>"),
            "Variable key hp entered twice for node 4!"},
        BadCanvas{
            "VariableWithoutColon",
            Canvas(R"(<Node ID="4"><Variable name="Variables" refID="1" /></Node>)",
                   "<Objects><Object refID=\"1\"><ArrayOfString><string>hp</string></ArrayOfString></Object>"
                   "</Objects>"),
            "Variable string hp of object 1 has no colon!"},
        BadCanvas{
            "ChildTwice",
            Canvas(
                kTwoNodes,
                R"(<Connections><Connection port1ID="10" port2ID="20" /><Connection port1ID="21" port2ID="10" /></Connections>)" +
                    kRoot),
            "Child node 2 entered twice for node 1!"},
        BadCanvas{"NoCanvas", "<Editor><Phases /></Editor>", "No NodeCanvas element in canvas file PATH!"},
        BadCanvas{"NotXml", "<NodeCanvas><Phases>",
                  "Cannot parse canvas file PATH: Start-end tags mismatch at offset 19!"}),
    [](const auto& info) { return std::string(info.param.what); });

// Node i has input port 2i+1 and output port 2i+2; its output reaches the inputs of the next `fanOut`
// nodes (around the end back to node 0 when `wrap`). Rooted at node 0.
std::string GeneratedCanvas(int nodes, int fanOut, bool wrap) {
  // Node 0 has ports 1 and 2, node 1 has ports 3 and 4, so the first connection runs from 2 to 3.
  // Inputs are odd and outputs even, so no ID repeats. `fanOut` must stay below `nodes` when
  // wrapping, or a node would connect to itself.
  std::string list, connections;
  for (int i = 0; i < nodes; ++i) {
    list += "<Node ID=\"" + std::to_string(i) + "\" name=\"n\"><Port ID=\"" + std::to_string(2 * i + 1) +
            "\" name=\"input\"/><Port ID=\"" + std::to_string(2 * i + 2) + "\" name=\"output\"/></Node>";
    for (int k = 1; k <= fanOut && (wrap || i + k < nodes); ++k)
      connections += "<Connection port1ID=\"" + std::to_string(2 * i + 2) + "\" port2ID=\"" +
                     std::to_string(2 * ((i + k) % nodes) + 1) + "\"/>";
  }
  return Canvas(list,
                "<Connections>" + connections + "</Connections>" + R"(<Roots><Root RootID="0"/></Roots>)");
}

// The sizes that used to take seconds and hundreds of megabytes (bench/nodegraph_bench measures the
// time): a chain of 100,000 nodes, listed in order, and 400 nodes with 80,000 connections, each node
// listed once with its 200 children in connection order.
TEST(XmlParse, LargeGraphsConvertCompletely) {
  testsupport::TempDir in, out;
  XmlParse parse(out.Path());
  WriteAll(in / "chain.xml", GeneratedCanvas(100000, 1, false));
  std::string expected = "{\r\n\"phase1\":{\r\n\"startNode\":\"0&n\",\r\n";
  for (int i = 0; i < 100000; ++i) {
    if (i > 0) expected += ",\r\n";
    // The last node of the chain has nothing after it and gets an empty child list.
    const std::string child = i + 1 < 100000 ? "\"" + std::to_string(i + 1) + "&n\"" : "";
    expected += "\"" + std::to_string(i) + "&n\":{\"childNodes\":[" + child + "],\"variables\":{}}";
  }
  expected += "\r\n}\r\n}";
  // A walk that called itself once per node would be 100,000 calls deep on this canvas.
  EXPECT_EQ(ReadAll(parse.ParseXmlConf((in / "chain.xml").string())), expected);

  WriteAll(in / "dense.xml", GeneratedCanvas(400, 200, true));
  const std::string dense = ReadAll(parse.ParseXmlConf((in / "dense.xml").string()));
  std::set<int> listed;
  std::istringstream lines(dense);
  for (std::string line; std::getline(lines, line);) {
    // Skips the braces and the phase and start node lines; what remains is one line per node.
    if (line.find("\"childNodes\"") == std::string::npos) continue;
    // Drops the opening quote; stoi then stops at the "&" before the name, so a line starting
    // "12&n" gives 12.
    const int id = std::stoi(line.substr(1));
    EXPECT_TRUE(listed.insert(id).second) << id;
    std::string children;
    // The expected children wrap at the end: node 399 has 0 to 199, in that order.
    for (int k = 1; k <= 200; ++k)
      children += (k > 1 ? "," : "") + ("\"" + std::to_string((id + k) % 400) + "&n\"");
    EXPECT_NE(line.find("\"childNodes\":[" + children + "]"), std::string::npos) << id;
  }
  // With the duplicate check above, 400 distinct IDs mean that no node was dropped. The order of
  // the nodes themselves is left open here, unlike in the chain.
  EXPECT_EQ(listed.size(), 400u);
}

TEST(XmlParse, NamesAMissingCanvas) {
  testsupport::TempDir in, out;
  XmlParse parse(out.Path());
  try {
    parse.ParseXmlConf((in / "missing.xml").string());
    ADD_FAILURE() << "converted";
  } catch (const NodeGraphError& error) {
    // The end of the message is the system's own text for a missing file.
    EXPECT_EQ(std::string(error.what()),
              "Cannot read canvas file " + (in / "missing.xml").string() + ": cannot open the file: No such file or directory!");
  }
  EXPECT_TRUE(fs::is_empty(out.Path()));
}

TEST(XmlParse, RefusesACanvasLargerThanTheLimit) {
  testsupport::TempDir in, out;
  const fs::path canvas = in / "huge.xml";
  {
    // The inner block closes the stream, so the whole file is on disk before it is parsed.
    std::ofstream file(canvas, std::ios::binary);
    file << "<NodeCanvas>";
    // The filler alone reaches the limit and the two tags add 25 bytes. The text is well-formed
    // and has its NodeCanvas element, so neither of those errors can be the one that stops it.
    file << std::string(gameplay::nodegraph::kMaxCanvasBytes, ' ');
    file << "</NodeCanvas>";
  }
  XmlParse parse(out.Path());
  try {
    parse.ParseXmlConf(canvas.string());
    ADD_FAILURE() << "converted";
  } catch (const NodeGraphError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot read canvas file " + canvas.string() + ": is longer than " +
                                             std::to_string(gameplay::nodegraph::kMaxCanvasBytes) +
                                             " bytes!");
  }
  EXPECT_TRUE(fs::is_empty(out.Path()));
}

}  // namespace

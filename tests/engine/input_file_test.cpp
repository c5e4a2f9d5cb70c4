// Input files: the lines they take and the ones they refuse (with the line's number), the round trip of
// what a recording writes, and a script played on an engine at its frames with its clock.

#include "engine/input_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/button.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "support/temp_dir.h"

namespace {

using engine::InputKind;

// The text mixes notes, a blank line, a CRLF ending, fields in another order and a last line
// without a newline. None of these may cost an event or shift a value, so the parsed result is
// compared whole.
TEST(InputFileTest, EveryKindOfLineAndTheNotesBetween) {
  const char* text =
      "# a note\n"
      "\n"
      "{\"frame\": 1, \"type\": \"clock\", \"dt\": 0.0251}\r\n"
      "{\"frame\": 1, \"type\": \"down\", \"pointer\": 2, \"x\": 10.5, \"y\": -3}\n"
      "  # an indented note\n"
      "{\"frame\": 1, \"type\": \"move\", \"pointer\": 2, \"x\": 11, \"y\": 0}\n"
      "{\"frame\": 4, \"type\": \"up\", \"pointer\": 2, \"x\": 11, \"y\": 0}\n"
      "{\"type\": \"cancel\", \"frame\": 4, \"pointer\": 0, \"x\": 0, \"y\": 0}\n"
      "{\"frame\": 5, \"type\": \"pause\"}\n{\"frame\": 5, \"type\": \"resume\"}\n"
      "{\"frame\": 6, \"type\": \"back\"}\n{\"frame\": 7, \"type\": \"close\"}";
  std::string error;
  const std::optional<engine::InputScript> script = engine::ParseInputScript(text, error);
  ASSERT_TRUE(script) << error;
  const std::vector<engine::TimedInput> expected = {{1, {InputKind::Down, 2, {10.5f, -3}}},
                                                    {1, {InputKind::Move, 2, {11, 0}}},
                                                    {4, {InputKind::Up, 2, {11, 0}}},
                                                    {4, {InputKind::Cancel, 0, {0, 0}}},
                                                    {5, {InputKind::Pause}},
                                                    {5, {InputKind::Resume}},
                                                    {6, {InputKind::Back}},
                                                    {7, {InputKind::Close}}};
  EXPECT_EQ(script->events, expected);
  // Clock lines are kept apart from the events, in a map keyed by frame: the nine typed lines give
  // eight events and one clock entry.
  EXPECT_EQ(script->clock, (std::map<std::uint64_t, double>{{1, 0.0251}}));

  // What a recording writes reads back as it was.
  std::string written = engine::ClockLine(1, 0.0251) + "\n";
  // InputLine returns a line without its newline, so it is added here. The clock of frame 1 went
  // first and the events follow in frame order, because a line with a lower frame than the one
  // before is refused.
  for (const auto& input : expected)
    written += engine::InputLine(input) + "\n";
  const std::optional<engine::InputScript> again = engine::ParseInputScript(written, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(*again, *script);
  // The written form is pinned as text: no spaces, keys in alphabetical order, and the whole
  // number -3 as -3.0.
  EXPECT_EQ(engine::InputLine(expected[0]), R"({"frame":1,"pointer":2,"type":"down","x":10.5,"y":-3.0})");
}

TEST(InputFileTest, ARefusedLineIsNamedByItsNumber) {
  // Frame 2 lets the case with frame 1 fail on order. Cases that test another field use frame 3,
  // which passes the order check. After them the closing copy of this line would break the order
  // too, so the message also shows that the first refused line is the one reported.
  const std::string good = "{\"frame\": 2, \"type\": \"back\"}\n";
  struct Case {
    std::string line;
    std::string error;
  };
  const Case cases[] = {
      {"not json", "line 2: not a JSON object"},
      {"[1, 2]", "line 2: not a JSON object"},
      {R"({"type": "back"})", "line 2: \"frame\" is missing"},
      {R"({"frame": 0, "type": "back"})", "line 2: \"frame\" is 0, not 1 to 1099511627776"},
      {R"({"frame": -4, "type": "back"})", "line 2: \"frame\" is not a whole number of 0 or more"},
      {R"({"frame": 1.5, "type": "back"})", "line 2: \"frame\" is not a whole number of 0 or more"},
      {R"({"frame": 1, "type": "back"})", "line 2: frame 1 comes after frame 2"},
      {R"({"frame": 3, "type": 7})", "line 2: \"type\" is not a text"},
      {R"({"frame": 3, "type": "jump"})", "line 2: unknown type \"jump\""},
      {R"({"frame": 3, "type": "back", "x": 1})", "line 2: unknown field \"x\""},
      {R"({"frame": 3, "type": "down", "pointer": 0, "x": 1})", "line 2: \"y\" is missing"},
      {R"({"frame": 3, "type": "down", "pointer": 0, "x": "1", "y": 1})", "line 2: \"x\" is not a number"},
      {R"({"frame": 3, "type": "down", "pointer": 1001, "x": 1, "y": 1})",
       "line 2: \"pointer\" is 1001, not 0 to 1000"},
      {R"({"frame": 3, "type": "move", "pointer": 0, "x": 1e7, "y": 1})",
       "line 2: \"x\" is 10000000.0, not -1000000 to 1000000"},
      {R"({"frame": 3, "type": "clock", "dt": 2})", "line 2: \"dt\" is 2, not 0 to 1"},
      {R"({"frame": 3, "type": "clock"})", "line 2: \"dt\" is missing"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::ParseInputScript(good + c.line + "\n" + good, error)) << c.line;
    EXPECT_EQ(error, c.error) << c.line;
  }
  // A second clock takes two lines of one frame, which the table's single line can't hold. The
  // first clock shares frame 2 with an event and is accepted; the second is refused although its
  // dt is the same.
  std::string error;
  EXPECT_FALSE(engine::ParseInputScript(good + R"({"frame": 2, "type": "clock", "dt": 0.1})" + "\n" +
                                            R"({"frame": 2, "type": "clock", "dt": 0.1})",
                                        error));
  EXPECT_EQ(error, "line 3: a second clock for frame 2");
}

TEST(InputFileTest, AFileIsReadWholeAndNamedInItsRefusal) {
  testsupport::TempDir dir;
  // The unnamed stream is destroyed at the end of the statement, which closes the file before it
  // is read.
  std::ofstream(dir / "bad.jsonl") << "{\"frame\": 1, \"type\": \"back\"}\n{\"frame\": 1}\n";
  std::string error;
  EXPECT_FALSE(engine::ReadInputScript(dir / "bad.jsonl", error));
  EXPECT_EQ(error, (dir / "bad.jsonl").string() + ": line 2: \"type\" is missing");
  EXPECT_FALSE(engine::ReadInputScript(dir / "missing.jsonl", error));
  EXPECT_TRUE(error.starts_with((dir / "missing.jsonl").string() + " ")) << error;
}

TEST(InputFileTest, APlayerQueuesEachEventInItsFrameAndGivesFramesTheRecordedClock) {
  engine::Engine engine;
  engine.UserInput().SetScreenSize({100, 100});
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  auto* button = engine::GameObject::Create("Button", canvas)->AddComponent<engine::Button>();
  button->GetGameObject()->AddComponent<engine::RectTransform>();
  std::vector<std::uint64_t> clicked;
  button->onClick.AddListener([&] { clicked.push_back(engine.FrameCount()); });
  std::string error;
  std::optional<engine::InputScript> script = engine::ParseInputScript(
      "{\"frame\": 2, \"type\": \"clock\", \"dt\": 0.25}\n"
      "{\"frame\": 3, \"type\": \"down\", \"pointer\": 0, \"x\": 50, \"y\": 50}\n"
      "{\"frame\": 3, \"type\": \"up\", \"pointer\": 0, \"x\": 50, \"y\": 50}\n"
      "{\"frame\": 5, \"type\": \"close\"}\n",
      error);
  ASSERT_TRUE(script) << error;
  testsupport::TempDir dir;
  {
    // The inner scope ends player and recorder before the recording is read back, and while the
    // engine they were given still exists. The script is moved into the player, so it isn't used
    // after this line.
    engine::InputPlayer player(std::move(*script), engine);
    auto recorder = engine::InputRecorder::Open(dir / "again.jsonl", engine);
    ASSERT_NE(recorder, nullptr);
    engine.Application().SetTargetFrameRate(0);  // unpaced: the clock comes from the script or is measured
    EXPECT_EQ(engine.Run(10), 5u);               // the close quits in frame 5
    EXPECT_EQ(clicked, std::vector<std::uint64_t>{3});
    // Down, up and close count as played; the clock line doesn't.
    EXPECT_EQ(player.Played(), 3u);
  }
  std::ifstream in(dir / "again.jsonl");
  std::stringstream recorded;
  recorded << in.rdbuf();
  std::optional<engine::InputScript> again = engine::ParseInputScript(recorded.str(), error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->events.size(), 3u);
  // The recorder writes a clock for each of the five frames, though the script gave one for frame
  // 2 alone. The other four were measured, so just frame 2 has a known value to compare.
  EXPECT_EQ(again->clock.size(), 5u);
  EXPECT_EQ(again->clock.at(2), 0.25);
}

}  // namespace

// TextAnimationTool's number rolls: the exact texts and their times, several rolls at once, a target
// destroyed on the way, and the rolls stopping with their component.

#include "lua/text_animation_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/text.h"
#include "host_fixture.h"

namespace lua::testing {
namespace {

constexpr double kFrame = 0.025;  // the engine's 40 frames a second

// A write to a label: the frame it came in (0 for inside AddAction) and the text.
using Write = std::pair<int, std::string>;

class TextAnimationToolTest : public HostTest {
 protected:
  TextAnimationToolTest() {
    tools_ = engine::GameObject::Create("Tools");
    tool_ = tools_->AddComponent<TextAnimationTool>();
    Env().Run("anim = GameObject.Find('Tools'):GetComponent('TextAnimationTool')", "anim");
  }

  engine::Text* Label(const std::string& name) {
    auto* text = engine::GameObject::Create(name)->AddComponent<engine::Text>();
    text->text = "";
    return text;
  }

  // Every text the labels are given over `frames` frames: each label is emptied after it is read, so a
  // write of the text it already showed counts too.
  std::vector<std::vector<Write>> Watch(const std::vector<engine::Text*>& labels, int frames) {
    std::vector<std::vector<Write>> writes(labels.size());
    auto read = [&](int frame) {
      for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!labels[i] || labels[i]->text.empty()) continue;
        writes[i].push_back({frame, labels[i]->text});
        labels[i]->text.clear();
      }
    };
    read(0);
    for (int frame = 1; frame <= frames; ++frame) {
      engine_->Step(kFrame);
      read(frame);
    }
    return writes;
  }

  engine::GameObject* tools_ = nullptr;
  TextAnimationTool* tool_ = nullptr;
};

struct RollCase {
  float startScore, endScore, durTime;
  int digitNum;
  std::vector<Write> expected;  // one step is 4 frames
};

TEST_F(TextAnimationToolTest, RollsShowTheTextsOfTheirFloatStepsThenTheExactEnd) {
  const std::vector<RollCase> cases = {
      {0,
       100,
       1.0f,
       0,
       {{0, "10"},
        {4, "20"},
        {8, "30"},
        {12, "40"},
        {16, "50"},
        {20, "60"},
        {24, "70"},
        {28, "80"},
        {32, "90"},
        {36, "100"},
        {40, "100"}}},
      {0, 1, 0.25f, 2, {{0, "0.40"}, {4, "0.80"}, {8, "1.20"}, {12, "1.00"}}},
      {5, 42, 0, 1, {{0, "42.0"}}},
      {5, 42, -1, 0, {{0, "42"}}},
      {100, 0, 0.2f, 3, {{0, "50.000"}, {4, "0.000"}, {8, "0.000"}}},
  };
  for (const RollCase& c : cases) {
    engine::Text* label = Label("Score");
    Env().Globals().Set("label", label->GetGameObject());
    Env().Run("anim:AddAction(label, " + std::to_string(c.startScore) + ", " + std::to_string(c.endScore) +
                  ", " + std::to_string(c.durTime) + ", " + std::to_string(c.digitNum) + ")",
              "roll");
    EXPECT_EQ(Watch({label}, 60)[0], c.expected)
        << c.startScore << " to " << c.endScore << " in " << c.durTime;
    EXPECT_EQ(tool_->RunningRoutineCount(), 0u);
    engine::Destroy(label->GetGameObject());
  }
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(TextAnimationToolTest, TheFloatArithmeticShowsItsRounding) {
  // 0.1 added thirty times in floats is not 3: the last intermediate text says so, the end text does not.
  engine::Text* label = Label("Score");
  tool_->AddAction(*label->GetGameObject(), 0, 3, 3.0f, 7);
  std::vector<Write> writes = Watch({label}, 124)[0];
  ASSERT_EQ(writes.size(), 31u);
  EXPECT_EQ(writes[0], (Write{0, "0.1000000"}));
  EXPECT_EQ(writes[29], (Write{116, "2.9999993"}));
  EXPECT_EQ(writes[30], (Write{120, "3.0000000"}));
}

TEST_F(TextAnimationToolTest, RollsRunSideBySideOnSeveralObjectsAndOnOne) {
  engine::Text* coins = Label("Coins");
  engine::Text* gems = Label("Gems");
  tool_->AddAction(*coins->GetGameObject(), 0, 20, 0.2f, 0);
  tool_->AddAction(*gems->GetGameObject(), 0, 3, 0.3f, 0);
  auto writes = Watch({coins, gems}, 12);
  EXPECT_EQ(writes[0], (std::vector<Write>{{0, "10"}, {4, "20"}, {8, "20"}}));
  EXPECT_EQ(writes[1], (std::vector<Write>{{0, "1"}, {4, "2"}, {8, "3"}, {12, "3"}}));

  // Two rolls on one label: in every frame the later roll's write stands.
  tool_->AddAction(*coins->GetGameObject(), 0, 2, 0.2f, 0);
  tool_->AddAction(*coins->GetGameObject(), 50, 70, 0.2f, 0);
  EXPECT_EQ(Watch({coins}, 8)[0], (std::vector<Write>{{0, "60"}, {4, "70"}, {8, "70"}}));
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(TextAnimationToolTest, ADestroyedTargetGetsNoTextAndTheRollRunsOut) {
  engine::Text* doomed = Label("Doomed");
  engine::Text* other = Label("Other");
  tool_->AddAction(*doomed->GetGameObject(), 0, 4, 0.4f, 0);
  tool_->AddAction(*other->GetGameObject(), 0, 4, 0.4f, 0);
  engine::Destroy(doomed->GetGameObject());  // gone at the end of the next frame
  auto writes = Watch({nullptr, other}, 16);
  EXPECT_EQ(writes[1], (std::vector<Write>{{0, "1"}, {4, "2"}, {8, "3"}, {12, "4"}, {16, "4"}}));
  EXPECT_EQ(tool_->RunningRoutineCount(), 0u);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(TextAnimationToolTest, DestroyingOrDeactivatingTheToolStopsItsRollsAtTheLastText) {
  engine::Text* label = Label("Score");
  tool_->AddAction(*label->GetGameObject(), 0, 10, 1.0f, 0);
  for (int i = 0; i < 5; ++i)
    engine_->Step(kFrame);
  EXPECT_EQ(label->text, "2");
  tools_->SetActive(false);
  for (int i = 0; i < 40; ++i)
    engine_->Step(kFrame);
  EXPECT_EQ(label->text, "2");

  tools_->SetActive(true);
  tool_->AddAction(*label->GetGameObject(), 0, 10, 1.0f, 0);
  engine::Destroy(tool_);
  for (int i = 0; i < 40; ++i)
    engine_->Step(kFrame);
  EXPECT_EQ(label->text, "1");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(TextAnimationToolTest, ATargetWithoutATextEndsItsRollWithAnErrorLine) {
  engine::GameObject* bare = engine::GameObject::Create("Bare");
  tool_->AddAction(*bare, 0, 1, 1.0f, 0);
  EXPECT_EQ(tool_->RunningRoutineCount(), 0u);
  EXPECT_EQ(Errors(), std::vector<std::string>{"TextAnimationTool: 'Bare' has no Text; the roll ends"});
}

TEST(TextAnimationToolFormat, FixedPointWithTheGivenDecimals) {
  EXPECT_EQ(TextAnimationTool::Format(1.0f, 2), "1.00");
  EXPECT_EQ(TextAnimationTool::Format(-2.5f, 0), "-2");  // halfway: the platform's rounding (to even)
  EXPECT_EQ(TextAnimationTool::Format(1234567.0f, 1), "1234567.0");
  EXPECT_EQ(TextAnimationTool::Format(0.1f, 9), "0.100000001");  // the float's own digits
  EXPECT_EQ(TextAnimationTool::Format(3.0f, -4), "3");
}

}  // namespace
}  // namespace lua::testing

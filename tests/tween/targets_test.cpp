// Each kind of target a tween moves: where its value is read and written, and what the element does with
// it (the slider tells its listeners, the audio source clamps), and text written in character by character.

#include "tween/targets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"

namespace tweentest {
namespace {

using engine::Engine;
using engine::GameObject;
using testing::ElementsAre;
using tween::Ease;

// One target kind: sets the start value 0 (or the start vector), starts a linear tween to the end over
// one second, and reads the value back as up to four floats.
struct Kind {
  const char* name;
  // Leaves the ease alone: the test sets Linear on the tween this returns.
  std::function<tween::Tween(GameObject&)> start;
  std::function<glm::vec4(GameObject&)> read;
  // What `read` gives before the first step and after the last; components a kind does not use are
  // 0 in both.
  glm::vec4 from, to;
};

// The lambdas capture nothing and work only on the object handed to them, so one list built on
// first use serves every caller. A new kind needs a `from` that matches the state its `start`
// leaves, because the expected values are computed from it.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"world position",
       [](GameObject& o) {
         // Sets the world position, so under the test's parent at (10, 20, 30) the local position
         // is not zero.
         o.GetTransform().SetPosition({0, 0, 0});
         return tween::MoveTo(&o, {4, -8, 2}, 1.0);
       },
       [](GameObject& o) { return glm::vec4(o.GetTransform().Position(), 0); },
       {0, 0, 0, 0},
       {4, -8, 2, 0}},
      {"local position",
       [](GameObject& o) {
         // Sets no start value: a new child is expected at its parent's origin, which is local
         // zero.
         return tween::MoveTo(&o, {2, 6, -4}, 1.0, tween::Space::Local);
       },
       [](GameObject& o) { return glm::vec4(o.GetTransform().LocalPosition(), 0); },
       {0, 0, 0, 0},
       {2, 6, -4, 0}},
      {"anchored position",
       [](GameObject& o) {
         return tween::AnchorPosTo(o.AddComponent<engine::RectTransform>(), {-4, 8}, 1.0);
       },
       [](GameObject& o) {
         return glm::vec4(o.GetComponent<engine::RectTransform>()->anchoredPosition, 0, 0);
       },
       {0, 0, 0, 0},
       {-4, 8, 0, 0}},
      {"image alpha",
       [](GameObject& o) {
         auto* image = o.AddComponent<engine::Image>();
         // The colour channels are not zero, so a fade that touched more than alpha would show in
         // the comparison.
         image->color = {0.5f, 0.5f, 0.5f, 0.0f};
         return tween::FadeTo(image, 1.0f, 1.0);
       },
       [](GameObject& o) { return o.GetComponent<engine::Image>()->color; },
       {0.5f, 0.5f, 0.5f, 0},
       {0.5f, 0.5f, 0.5f, 1}},
      {"text alpha",
       [](GameObject& o) {
         auto* text = o.AddComponent<engine::Text>();
         text->color = {1, 0, 0, 1};
         return tween::FadeTo(text, 0.0f, 1.0);
       },
       [](GameObject& o) { return o.GetComponent<engine::Text>()->color; },
       {1, 0, 0, 1},
       {1, 0, 0, 0}},
      {"image colour",
       [](GameObject& o) {
         auto* image = o.AddComponent<engine::Image>();
         image->color = {0, 0, 0, 0};
         return tween::ColorTo(image, {1, 0.5f, 0.25f, 1}, 1.0);
       },
       [](GameObject& o) { return o.GetComponent<engine::Image>()->color; },
       {0, 0, 0, 0},
       {1, 0.5f, 0.25f, 1}},
      {"text colour",
       [](GameObject& o) {
         auto* text = o.AddComponent<engine::Text>();
         text->color = {1, 1, 1, 1};
         return tween::ColorTo(text, {0, 0, 0, 0.5f}, 1.0);
       },
       [](GameObject& o) { return o.GetComponent<engine::Text>()->color; },
       {1, 1, 1, 1},
       {0, 0, 0, 0.5f}},
      {"volume",
       [](GameObject& o) {
         auto* source = o.AddComponent<engine::AudioSource>();
         source->SetVolume(1.0f);
         return tween::VolumeTo(source, 0.0f, 1.0);
       },
       [](GameObject& o) { return glm::vec4(o.GetComponent<engine::AudioSource>()->Volume(), 0, 0, 0); },
       {1, 0, 0, 0},
       {0, 0, 0, 0}},
      {"slider value",
       [](GameObject& o) {
         auto* slider = o.AddComponent<engine::Slider>();
         // Raised so that the end value of 8 lies inside the slider's range.
         slider->maxValue = 10.0f;
         return tween::SliderValueTo(slider, 8.0f, 1.0);
       },
       [](GameObject& o) { return glm::vec4(o.GetComponent<engine::Slider>()->Value(), 0, 0, 0); },
       {0, 0, 0, 0},
       {8, 0, 0, 0}},
  };
  return kinds;
}

TEST(TweenTargetsTest, EachKindMovesItsValueAlongTheWay) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    // Each kind runs in an engine of its own, made before the objects it steps.
    Engine engine;
    auto* parent = GameObject::Create("parent");
    parent->GetTransform().SetPosition({10, 20, 30});  // world and local positions differ
    auto* object = GameObject::Create("target", parent);
    // The expected values are straight fractions of the way, which holds only with a linear ease.
    auto tween = kind.start(*object).SetEase(Ease::Linear);
    ASSERT_TRUE(tween.IsActive());
    for (int quarter = 1; quarter <= 4; ++quarter) {
      // 0.25 is exact in binary, so four steps add up to exactly the one second the tween lasts.
      engine.Step(0.25);
      // For the volume, going from 1 to 0, the first quarter gives 1 + (0 - 1) * 0.25 = 0.75.
      const glm::vec4 expected = kind.from + (kind.to - kind.from) * (quarter * 0.25f);
      const glm::vec4 value = kind.read(*object);
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(value[i], expected[i], 1e-5) << "component " << i << " at quarter " << quarter;
    }
    // The step that reaches the end value also ends the tween; no extra frame is needed.
    EXPECT_FALSE(tween.IsActive());
  }
}

// Halfway the child is at world x 4, and moving the parent to 100 carries it along. The last step
// must still write world x 8, which under that parent is local 8 - 100 = -92. A tween that worked
// in local space would end at 108 instead.
TEST(TweenTargetsTest, AWorldMoveFollowsAMovingParent) {
  Engine engine;
  auto* parent = GameObject::Create("map");
  auto* child = GameObject::Create("layer", parent);
  tween::MoveTo(child, {8, 0, 0}, 1.0).SetEase(Ease::Linear);
  engine.Step(0.5);
  parent->GetTransform().SetPosition({100, 0, 0});  // the world target stays put
  engine.Step(0.5);
  EXPECT_FLOAT_EQ(child->GetTransform().Position().x, 8.0f);
  EXPECT_FLOAT_EQ(child->GetTransform().LocalPosition().x, -92.0f);
}

TEST(TweenTargetsTest, TheSliderTellsItsListenersOfEachStep) {
  Engine engine;
  auto* slider = GameObject::Create("bar")->AddComponent<engine::Slider>();
  std::vector<float> heard;
  // Captures `heard` by reference, so the vector has to outlive the steps below.
  slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
  // Half a second at 0.25 per step: the first step gives 0.5, the second ends at 1, and the third
  // finds the tween over.
  tween::SliderValueTo(slider, 1.0f, 0.5).SetEase(Ease::Linear);
  for (int i = 0; i < 3; ++i)
    engine.Step(0.25);
  EXPECT_THAT(heard, ElementsAre(0.5f, 1.0f));  // no change, no call: the third frame sends nothing
}

TEST(TweenTargetsTest, TheSourceClampsTheVolume) {
  Engine engine;
  auto* source = GameObject::Create("music")->AddComponent<engine::AudioSource>();
  source->SetVolume(0.5f);
  // The end of 3 lies above the source's limit of 1 on purpose.
  tween::VolumeTo(source, 3.0f, 1.0).SetEase(Ease::Linear);
  engine.Step(0.125);
  // 0.5 + (3 - 0.5) * 0.125 = 0.8125, so the tween heads for 3 itself; with the end cut to 1
  // beforehand this would be 0.5625.
  EXPECT_FLOAT_EQ(source->Volume(), 0.8125f);
  engine.Step(0.5);
  // At 0.625 s the tween's own value is 0.5 + 2.5 * 0.625 = 2.0625, which the source holds at 1.
  EXPECT_EQ(source->Volume(), 1.0f);
}

// The start comes from the getter: 1 + (3 - 1) * 0.25 = 1.5 after the first step. `owner` holds no
// value itself; it only ties the tween to an object's life.
TEST(TweenTargetsTest, FloatToGoesThroughTheGetterAndSetterWhileItsTargetLives) {
  Engine engine;
  auto* owner = GameObject::Create("holder");
  float value = 1.0f;
  int sets = 0;
  auto tween = tween::FloatTo(
      owner, [&] { return value; },
      [&](float v) {
        value = v;
        ++sets;
      },
      3.0f, 1.0);
  tween.SetEase(Ease::Linear);
  engine.Step(0.25);
  EXPECT_FLOAT_EQ(value, 1.5f);
  engine::Destroy(owner);
  engine.Step(0.25);
  // Still one call: the step after the owner was destroyed ended the tween without reaching the
  // setter.
  EXPECT_EQ(sets, 1);
  EXPECT_FALSE(tween.IsActive());
}

TEST(TweenTargetsTest, ASetterThatThrowsEndsOnlyItsTween) {
  Engine engine;
  // In place before the first step, so that it catches the error logged there.
  engine::LogCapture log;
  auto* holder = GameObject::Create("holder");
  auto* image = holder->AddComponent<engine::Image>();
  auto failing = tween::FloatTo(
      holder, [] { return 0.0f; }, [](float) { throw std::runtime_error("setter failed"); }, 1.0f, 1.0);
  // Started after the failing tween, on the same object, to show that the exception does not stop
  // the others.
  tween::FadeTo(image, 0.0f, 1.0).SetEase(Ease::Linear);
  engine.Step(0.25);
  engine.Step(0.25);
  // One entry after two steps means the setter was not called again once it had thrown.
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "setter failed"), 1u);
  EXPECT_FALSE(failing.IsActive());
  // Half of the fade from 1 to 0, so neither step was lost to the failure beside it.
  EXPECT_FLOAT_EQ(image->color.a, 0.5f);
}

// --- text ----------------------------------------------------------------------------------------------

struct TextCase {
  const char* name;
  std::string from, to;
  std::vector<std::string> quarters;  // the text after each quarter of a linear tween
};

// New characters replace old ones from the front. Over a longer text, the first quarter writes 1
// of 4 and drops 1 of the 4 surplus ones, leaving "a" and six x's; the second leaves "ab" and
// four. Progress counts visible characters: a three-byte one is never split, and tags take no
// share, so the rich text moves on by one of a, b, c, d per quarter, with open tags closed at each
// stage.
TEST(TweenTargetsTest, TextIsWrittenInCharacterByCharacter) {
  const TextCase cases[] = {
      {"from nothing", "", "abcdefgh", {"ab", "abcd", "abcdef", "abcdefgh"}},
      {"over a shorter text", "xy", "abcd", {"ay", "ab", "abc", "abcd"}},
      // The surplus of a longer old text goes at the same pace: 8 - 4 characters over the tween.
      {"over a longer text", "xxxxxxxx", "abcd", {"axxxxxx", "abxxxx", "abcxx", "abcd"}},
      {"to nothing", "abcd", "", {"abc", "ab", "a", ""}},
      {"multi-byte characters",
       "",
       "\u4f60\u597d\u4e16\u754c",
       {"\u4f60", "\u4f60\u597d", "\u4f60\u597d\u4e16", "\u4f60\u597d\u4e16\u754c"}},
      {"rich text",
       "",
       "<b>ab</b>c<color=#ff0000>d</color>",
       {"<b>a</b>", "<b>ab</b>", "<b>ab</b>c", "<b>ab</b>c<color=#ff0000>d</color>"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    auto* text = GameObject::Create("label")->AddComponent<engine::Text>();
    text->text = c.from;
    tween::TextTo(text, c.to, 1.0).SetEase(Ease::Linear);
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
      engine.Step(0.25);
      shown.push_back(text->text);
    }
    // Compares the whole sequence at once, so a failure prints all four stages.
    EXPECT_EQ(shown, c.quarters);
  }
}

// Sets no ease, since only the final text is checked and the single step covers the full half
// second.
TEST(TweenTargetsTest, TextKeepsItsEndExactly) {
  Engine engine;
  auto* text = GameObject::Create("label")->AddComponent<engine::Text>();
  // An unbalanced closing tag survives as written once the tween ends.
  tween::TextTo(text, "a</b>b", 0.5);
  engine.Step(0.5);
  EXPECT_EQ(text->text, "a</b>b");
}

}  // namespace
}  // namespace tweentest

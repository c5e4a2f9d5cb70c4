// Tweens started from scripts: the starters on their targets, delay, ease, sequence, callbacks, kill,
// and each tween ending with its target or its owner, all by stepping the engine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio_source.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/slider.h"
#include "engine/text.h"
#include "host_fixture.h"
#include "tween/tween.h"

namespace lua::testing {
namespace {

// Each test starts with a panel holding an Image, reachable from C++ as panel_ and image_ and from
// Lua as the global panel.
class TweenLuaTest : public HostTest {
 protected:
  TweenLuaTest() {
    panel_ = engine::GameObject::Create("Panel");
    image_ = panel_->AddComponent<engine::Image>();
    Env().Run("panel = GameObject.Find('Panel')", "panel");
  }

  void Run(const std::string& code) { Env().Run(code, "test.lua"); }
  // The value `read` gives after each of `frames` frames of 0.25 s.
  template <class Read>
  auto Frames(int frames, Read read) {
    // The element type is what read returns by value, so the vector holds copies taken frame by
    // frame; a reader returning 0 just lets time pass.
    std::vector<decltype(read())> values;
    for (int i = 0; i < frames; ++i) {
      engine_->Step(0.25);
      values.push_back(read());
    }
    return values;
  }

  engine::GameObject* panel_ = nullptr;
  engine::Image* image_ = nullptr;
};

TEST_F(TweenLuaTest, AFadeWaitsItsDelayAndFollowsItsEase) {
  // The delay comes on top of the duration: two frames stay at 1 while 0.5 s pass, then the 1 s
  // fade takes a quarter per frame down to 0.
  Run("fade = Tween.FadeTo(panel, 0, 1):SetDelay(0.5):SetEase(Ease.Linear)");
  EXPECT_EQ(Frames(6, [&] { return image_->color.a; }), (std::vector<float>{1, 1, 0.75f, 0.5f, 0.25f, 0}));
  Run("assert(not fade:IsActive())");

  // The first fade left the alpha at 0, so without this the second would run from 0 to 0.
  image_->color.a = 1;
  Run("Tween.FadeTo(panel:GetComponent('Image'), 0, 1):SetEase(Ease.OutSine)");
  const float half = 1 - tween::Eased(tween::Ease::OutSine, 0.5f);
  EXPECT_EQ(Frames(2, [&] { return image_->color.a; })[1], half);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(TweenLuaTest, ASequencePlaysItsSecondStepFromWhereTheFirstLeftAndCallsBack) {
  auto* rect = panel_->AddComponent<engine::RectTransform>();
  // Both tweens are created while y is 0, yet down must take its start only when its turn comes:
  // it then runs from 40 through 20 to 0. With the start of its creation, the last two frames
  // would both show 0.
  Run(R"(
    local up = Tween.AnchorPosYTo(panel, 40, 0.5):SetEase(Ease.Linear):OnComplete(function() note('up') end)
    local down = Tween.AnchorPosYTo(panel, 0, 0.5):SetEase(Ease.Linear):OnComplete(function() note('down') end)
    Tween.Sequence(up, down):OnComplete(function() note('all', Tween.ActiveCount()) end)
  )");
  EXPECT_EQ(Frames(4, [&] { return rect->anchoredPosition.y; }), (std::vector<float>{20, 40, 20, 0}));
  // The last step's callback comes before the sequence's, and the sequence no longer counts as
  // active when its own callback runs, hence the 0.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"up", "down", "all 0"}));
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(TweenLuaTest, EveryKindOfTargetMoves) {
  panel_->AddComponent<engine::RectTransform>();
  auto* slider = panel_->AddComponent<engine::Slider>();
  auto* source = panel_->AddComponent<engine::AudioSource>();
  engine::GameObject* label = engine::GameObject::Create("Label");
  auto* text = label->AddComponent<engine::Text>();
  text->text = "";
  Run(R"(
    label = GameObject.Find('Label')
    Tween.MoveTo(panel, Vector3(4, 8, 0), 1):SetEase(Ease.Linear)
    Tween.MoveTo(label, Vector3(2, 0, 0), 1, true):SetEase(Ease.Linear)
    Tween.AnchorPosTo(panel, 10, 20, 1):SetEase(Ease.Linear)
    Tween.ColorTo(panel, 0, 0.5, 1, 0.5, 1):SetEase(Ease.Linear)
    Tween.ColorTo(label, 1, 1, 1, 1, 1)
    Tween.SliderValueTo(panel, 0.5, 1):SetEase(Ease.Linear)
    Tween.VolumeTo(panel:GetComponent('AudioSource'), 0.5, 1):SetEase(Ease.Linear)
    Tween.TextTo(label, 'abcd', 1):SetEase(Ease.Linear)
    speed = 0
    Tween.FloatTo(panel, function() return speed end, function(v) speed = v end, 8, 1):SetEase(Ease.Linear)
  )");
  // Two frames are half the duration: the image goes from white to (0.5, 0.75, 1, 0.75), the
  // volume from 1 to 0.75, and two of the four letters show.
  Frames(2, [] { return 0; });
  EXPECT_EQ(panel_->GetTransform().Position(), glm::vec3(2, 4, 0));
  EXPECT_EQ(label->GetTransform().LocalPosition(), glm::vec3(1, 0, 0));
  EXPECT_EQ(panel_->GetComponent<engine::RectTransform>()->anchoredPosition, glm::vec2(5, 10));
  EXPECT_EQ(image_->color, glm::vec4(0.5f, 0.75f, 1, 0.75f));
  EXPECT_EQ(slider->Value(), 0.25f);
  EXPECT_EQ(source->Volume(), 0.75f);
  EXPECT_EQ(text->text, "ab");
  Run("assert(speed == 4, speed)");
  Frames(2, [] { return 0; });
  EXPECT_EQ(text->color, glm::vec4(1));
  EXPECT_EQ(tween::ActiveCount(), 0u);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(TweenLuaTest, SnappingRoundsTheValuesOnTheWay) {
  auto* rect = panel_->AddComponent<engine::RectTransform>();
  Run("Tween.AnchorPosYTo(panel, 10, 1):SetEase(Ease.Linear):SetSnapping(true)");
  // Unsnapped, the steps would be 2.5, 5, 7.5 and 10; halves go up, so 2.5 shows as 3 and not as
  // the even 2.
  EXPECT_EQ(Frames(4, [&] { return rect->anchoredPosition.y; }), (std::vector<float>{3, 5, 8, 10}));
}

TEST_F(TweenLuaTest, KillStopsWhereTheTweenIsWithoutItsCallback) {
  Run(R"(
    fade = Tween.FadeTo(panel, 0, 1):SetEase(Ease.Linear):OnComplete(function() note('done') end)
  )");
  engine_->Step(0.25);
  Run("fade:Kill() assert(not fade:IsActive())");
  // Four frames are 1 s, more than the 0.75 s the fade had left, so a tween still running would
  // have reached 0 and noted done.
  EXPECT_EQ(Frames(4, [&] { return image_->color.a; }), (std::vector<float>(4, 0.75f)));
  EXPECT_EQ(Journal(), std::vector<std::string>{});
}

TEST_F(TweenLuaTest, ATweenEndsWithItsTargetAndWithItsOwner) {
  engine::GameObject* owner = engine::GameObject::Create("Owner");
  auto* ownerText = owner->AddComponent<engine::Text>();
  Run(R"(
    gone = Tween.FadeTo(panel, 0, 1):OnComplete(function() note('gone done') end)
    local owner = GameObject.Find('Owner'):GetComponent('Text')
    owned = Tween.FadeTo(GameObject.Find('Owner'), 0, 1):SetOwner(owner)
  )");
  engine_->Step(0.25);
  engine::Destroy(panel_);
  engine::Destroy(ownerText);
  Frames(6, [] { return 0; });
  Run("assert(not gone:IsActive() and not owned:IsActive() and Tween.ActiveCount() == 0)");
  // A fade that ran its full second would be inactive by now too; the empty journal is what shows
  // that gone ended early, without its callback.
  EXPECT_EQ(Journal(), std::vector<std::string>{});
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(TweenLuaTest, ADestroyedTargetStartsNothingAndAWrongOneIsALuaError) {
  engine::GameObject::Create("Bare");
  // pcall turns the raised error into a value to check. The last case needs a function around it
  // because SetEase raises, not the starter. The final true makes find take the text literally, so
  // that its dot is no pattern.
  Run(R"(
    local ok, message = pcall(Tween.FadeTo, GameObject.Find('Bare'), 0, 1)
    assert(not ok and message:find('Tween.FadeTo: the target has no Image or Text', 1, true), message)
    ok, message = pcall(Tween.SliderValueTo, panel, 1, 1)
    assert(not ok and message:find('Tween.SliderValueTo: the target has no Slider', 1, true), message)
    ok, message = pcall(function() Tween.FadeTo(panel, 0, 1):SetEase(42) end)
    assert(not ok and message:find('unknown ease 42', 1, true), message)
  )");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  capture_.Clear();
  Run(R"(
    local bare = GameObject.Find('Bare')
    GameObject.Destroy(bare)
  )");
  engine_->Step(0.25);
  // An absent target is no Lua error, unlike a wrong one: the starter still returns a tween on
  // which IsActive can be called, and the log gets one line.
  Run("assert(not Tween.FadeTo(nil, 0, 1):IsActive())");
  EXPECT_EQ(Errors(), std::vector<std::string>{
                          "tween: FadeTo has no target (it is empty or destroyed); nothing is tweened"});
}

TEST_F(TweenLuaTest, AnErrorInACallbackIsLoggedAndTheOtherTweensGoOn) {
  auto* rect = panel_->AddComponent<engine::RectTransform>();
  // The fade ends in the first frame, where its callback raises; y must still reach 5 in that
  // frame and 10 in the next.
  Run(R"(
    Tween.FadeTo(panel, 0, 0.25):OnComplete(function() error('boom') end)
    Tween.AnchorPosYTo(panel, 10, 0.5):SetEase(Ease.Linear)
  )");
  EXPECT_EQ(Frames(2, [&] { return rect->anchoredPosition.y; }), (std::vector<float>{5, 10}));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("boom"), std::string::npos) << Errors()[0];
}

}  // namespace
}  // namespace lua::testing

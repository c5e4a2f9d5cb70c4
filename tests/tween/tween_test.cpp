// The tween clock and lifetime: values at given game times for each ease against the closed-form curve,
// delays, sequences, kill, completion callbacks, and tweens ending with their target, owner or engine.

#include "tween/tween.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/image.h"
#include "engine/log.h"
#include "tween/targets.h"

namespace tweentest {
namespace {

using engine::Engine;
using engine::GameObject;
using engine::Image;
using engine::LogCapture;
using engine::LogLevel;
using testing::ElementsAre;
using tween::Ease;

constexpr double kPi = std::numbers::pi;

class Owner : public engine::Component {
  ENGINE_COMPONENT(Owner)
};

// Runs `onUpdate` in its Update: a look at the scene after the frame's tweens have advanced.
class Reader : public engine::Component {
  ENGINE_COMPONENT(Reader)

 public:
  std::function<void()> onUpdate;
  void Update() override {
    if (onUpdate) onUpdate();
  }
};

class TweenTest : public testing::Test {
 public:
  TweenTest() : object(GameObject::Create("panel")), image(object->AddComponent<Image>()) {
    image->color.a = 2.0f;
  }
  // Steps the engine until `seconds` of game time have passed, in frames of `dt`.
  void Advance(double seconds, double dt = 0.125) {
    for (double left = seconds; left > 1e-9; left -= dt)
      engine.Step(dt);
  }
  float Alpha() const { return image->color.a; }

  Engine engine;
  GameObject* object;
  Image* image;
};

// The curves as their definitions give them, computed here in double precision.
struct Curve {
  Ease ease;
  double (*share)(double t);
};
const Curve kCurves[] = {
    {Ease::Linear, [](double t) { return t; }},
    {Ease::OutSine, [](double t) { return std::sin(t * kPi / 2); }},
    {Ease::InSine, [](double t) { return 1 - std::cos(t * kPi / 2); }},
    {Ease::InOutSine, [](double t) { return -(std::cos(kPi * t) - 1) / 2; }},
    {Ease::OutQuad, [](double t) { return 1 - (1 - t) * (1 - t); }},
    {Ease::InQuad, [](double t) { return t * t; }},
    {Ease::InOutQuad, [](double t) { return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); }},
    {Ease::OutCubic, [](double t) { return 1 - (1 - t) * (1 - t) * (1 - t); }},
};

TEST_F(TweenTest, ValuesFollowEachCurveFrameByFrame) {
  for (const Curve& curve : kCurves) {
    SCOPED_TRACE(static_cast<int>(curve.ease));
    image->color.a = 2.0f;
    tween::FadeTo(image, 10.0f, 2.0).SetEase(curve.ease);
    for (int frame = 1; frame <= 16; ++frame) {
      engine.Step(0.125);
      const double expected = 2.0 + 8.0 * curve.share(frame * 0.125 / 2.0);
      EXPECT_NEAR(Alpha(), expected, 2e-5) << "frame " << frame;
    }
    EXPECT_EQ(Alpha(), 10.0f);  // the end value exactly
    EXPECT_EQ(tween::ActiveCount(), 0u);
  }
}

TEST_F(TweenTest, UnevenFramesReadTheClock) {
  tween::FadeTo(image, 6.0f, 1.0).SetEase(Ease::OutSine);
  for (double dt : {0.1, 0.35, 0.05, 0.2}) {
    engine.Step(dt);
    const double t = engine.Time();
    EXPECT_NEAR(Alpha(), 2.0 + 4.0 * std::sin(t * kPi / 2), 2e-5) << "at " << t;
  }
  engine.Step(0.5);  // past the end: the end value, once
  EXPECT_EQ(Alpha(), 6.0f);
}

TEST_F(TweenTest, TheDefaultEaseIsOutQuad) {
  tween::FadeTo(image, 4.0f, 1.0);
  engine.Step(0.25);
  EXPECT_NEAR(Alpha(), 2.0 + 2.0 * (1 - 0.75 * 0.75), 1e-6);
}

TEST_F(TweenTest, StartedInAFrameCountsFromThatFramesClock) {
  engine.Step(0.5);
  tween::FadeTo(image, 3.0f, 1.0).SetEase(Ease::Linear);
  EXPECT_EQ(Alpha(), 2.0f);  // nothing moves inside the starting call
  engine.Step(0.25);
  EXPECT_FLOAT_EQ(Alpha(), 2.25f);
}

TEST_F(TweenTest, ADelayHoldsTheStartAndTheStartValueIsReadWhenItEnds) {
  tween::FadeTo(image, 6.0f, 1.0).SetEase(Ease::Linear).SetDelay(0.5);
  Advance(0.375);
  EXPECT_EQ(Alpha(), 2.0f);
  image->color.a = 4.0f;  // changed during the delay: the tween starts from here
  Advance(0.125);         // 0.5: the tween begins, at its start value
  EXPECT_EQ(Alpha(), 4.0f);
  Advance(0.5);
  EXPECT_FLOAT_EQ(Alpha(), 5.0f);
  Advance(0.5);
  EXPECT_EQ(Alpha(), 6.0f);
  EXPECT_EQ(tween::ActiveCount(), 0u);
}

TEST_F(TweenTest, ZeroDurationJumpsToTheEndOnTheFirstFrame) {
  bool done = false;
  tween::FadeTo(image, 7.0f, 0.0).OnComplete([&] { done = true; });
  EXPECT_EQ(Alpha(), 2.0f);
  engine.Step();
  EXPECT_EQ(Alpha(), 7.0f);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, SnappingRoundsTheWayButNotByDefault) {
  tween::FadeTo(image, 10.0f, 1.0).SetEase(Ease::Linear).SetSnapping(true);
  engine.Step(0.3);  // 4.4 on the way
  EXPECT_EQ(Alpha(), 4.0f);
  engine.Step(0.7);
  EXPECT_EQ(Alpha(), 10.0f);
  tween::FadeTo(image, 0.0f, 1.0).SetEase(Ease::Linear);
  engine.Step(0.3);
  EXPECT_FLOAT_EQ(Alpha(), 7.0f);
  engine.Step(0.05);
  EXPECT_FLOAT_EQ(Alpha(), 6.5f);
}

TEST_F(TweenTest, ASequencePlaysTheSecondStepFromWhereTheFirstEnded) {
  // Up and back down, each eased out along a sine; the frames straddle the turn.
  auto* rect = object->AddComponent<engine::RectTransform>();
  rect->anchoredPosition = {3.0f, 0.0f};
  std::vector<std::string> ends;
  auto up =
      tween::AnchorPosYTo(rect, 8.0f, 1.0).SetEase(Ease::OutSine).OnComplete([&] { ends.push_back("up"); });
  auto down = tween::AnchorPosYTo(rect, 0.0f, 1.0).SetEase(Ease::OutSine);
  auto sequence = tween::Sequence(up, down).OnComplete([&] { ends.push_back("sequence"); });
  EXPECT_EQ(sequence, up);
  EXPECT_FALSE(down.IsActive());
  EXPECT_EQ(tween::ActiveCount(), 1u);
  const double frames[] = {0.5, 0.75, 0.5, 0.25};  // at 0.5, 1.25, 1.75, 2.0
  const double expected[] = {8.0 * std::sin(0.5 * kPi / 2), 8.0 - 8.0 * std::sin(0.25 * kPi / 2),
                             8.0 - 8.0 * std::sin(0.75 * kPi / 2), 0.0};
  for (int i = 0; i < 4; ++i) {
    engine.Step(frames[i]);
    EXPECT_NEAR(rect->anchoredPosition.y, expected[i], 2e-5) << "frame " << i;
    EXPECT_EQ(rect->anchoredPosition.x, 3.0f);  // only y moves
    if (i == 0) {
      EXPECT_THAT(ends, testing::IsEmpty());
    } else if (i == 1) {
      EXPECT_THAT(ends, ElementsAre("up"));
    }
  }
  EXPECT_THAT(ends, ElementsAre("up", "sequence"));
  EXPECT_FALSE(sequence.IsActive());
}

TEST_F(TweenTest, ASequencedStepKeepsItsOwnDelay) {
  auto first = tween::FadeTo(image, 4.0f, 0.5).SetEase(Ease::Linear);
  auto second = tween::FadeTo(image, 0.0f, 0.5).SetEase(Ease::Linear).SetDelay(0.25);
  tween::Sequence(first, second);
  Advance(0.75);  // first ended at 0.5, second waits until 0.75
  EXPECT_EQ(Alpha(), 4.0f);
  Advance(0.25);
  EXPECT_FLOAT_EQ(Alpha(), 2.0f);
}

TEST_F(TweenTest, SequenceRefusesTweensThatCannotJoin) {
  LogCapture log;
  auto first = tween::FadeTo(image, 4.0f, 0.5);
  auto begun = tween::FadeTo(image, 1.0f, 0.5);
  engine.Step();
  auto ended = tween::Tween();
  EXPECT_EQ(tween::Sequence(first, begun), first);
  EXPECT_EQ(tween::Sequence(first, first), first);
  EXPECT_EQ(tween::Sequence(first, ended), first);
  EXPECT_EQ(log.Count(LogLevel::Error,
                      "tween: cannot sequence these tweens (one has ended, they are the "
                      "same, or the second has begun)"),
            3u);
  EXPECT_TRUE(begun.IsActive());
}

TEST_F(TweenTest, KillStopsWhereItIsWithoutCallbacks) {
  bool done = false;
  auto fade = tween::FadeTo(image, 10.0f, 1.0).SetEase(Ease::Linear).OnComplete([&] { done = true; });
  Advance(0.5);
  fade.Kill();
  EXPECT_FALSE(fade.IsActive());
  Advance(1.0);
  EXPECT_FLOAT_EQ(Alpha(), 6.0f);
  EXPECT_FALSE(done);
  fade.Kill();  // twice, and on an empty handle: harmless
  tween::Tween().Kill();
  fade.SetEase(Ease::Linear).SetDelay(1).OnComplete([] {});
  EXPECT_EQ(tween::ActiveCount(), 0u);
}

TEST_F(TweenTest, ACompletionCallbackStartsTheNextTweenOnTheNextFrame) {
  std::vector<std::string> calls;
  tween::FadeTo(image, 4.0f, 0.5).SetEase(Ease::Linear).OnComplete([&] {
    calls.push_back("first at " + std::to_string(Alpha()));
    tween::FadeTo(image, 0.0f, 0.5).SetEase(Ease::Linear).OnComplete([&] { calls.push_back("second"); });
    EXPECT_EQ(tween::ActiveCount(), 1u);  // the new one; the first has ended
  });
  Advance(0.5);
  EXPECT_THAT(calls, ElementsAre("first at 4.000000"));
  EXPECT_EQ(Alpha(), 4.0f);  // the new tween takes its first step on the next frame
  Advance(0.25);
  EXPECT_FLOAT_EQ(Alpha(), 2.0f);
  Advance(0.25);
  EXPECT_THAT(calls, ElementsAre("first at 4.000000", "second"));
}

TEST_F(TweenTest, CallbacksRunOnceInTheOrderAdded) {
  std::vector<int> calls;
  tween::FadeTo(image, 4.0f, 0.25).OnComplete([&] { calls.push_back(1); }).OnComplete([&] {
    calls.push_back(2);
  });
  Advance(1.0);
  EXPECT_THAT(calls, ElementsAre(1, 2));
}

TEST_F(TweenTest, ACallbackThatThrowsIsLoggedAndTheOthersGoOn) {
  LogCapture log;
  auto* other = GameObject::Create("other")->AddComponent<Image>();
  tween::FadeTo(image, 4.0f, 0.25).OnComplete([] { throw std::runtime_error("callback failed"); });
  tween::FadeTo(other, 0.5f, 0.5).SetEase(Ease::Linear);
  Advance(0.25);
  EXPECT_THAT(log.Texts(LogLevel::Error), ElementsAre("callback failed"));
  EXPECT_FLOAT_EQ(other->color.a, 0.75f);
  Advance(0.25);
  EXPECT_FLOAT_EQ(other->color.a, 0.5f);
}

TEST_F(TweenTest, ATargetDestroyedMidTweenEndsItUntouched) {
  bool done = false;
  engine::Ref<Image> ref(image);
  auto fade = tween::FadeTo(image, 10.0f, 1.0).OnComplete([&] { done = true; });
  auto other = tween::MoveTo(object, {1, 2, 3}, 1.0);
  Advance(0.25);
  engine::Destroy(object);  // the object with its image; gone at the end of this frame
  engine.Step(0.125);
  EXPECT_FALSE(ref.Alive());
  EXPECT_FALSE(fade.IsActive());
  EXPECT_FALSE(other.IsActive());
  Advance(1.0);
  EXPECT_FALSE(done);
  EXPECT_EQ(tween::ActiveCount(), 0u);
}

TEST_F(TweenTest, ATargetMarkedForDestructionIsNotWrittenAgain) {
  // Marked at the start of a frame, before the tweens advance: the target still exists in that frame,
  // but no tween writes to it any more.
  int sets = 0;
  auto onImage = tween::FloatTo(
      image, [] { return 0.0f; }, [&](float) { ++sets; }, 1.0f, 1.0);
  auto other = GameObject::Create("other");
  auto onObject = tween::FloatTo(
      other, [] { return 0.0f; }, [&](float) { ++sets; }, 1.0f, 1.0);
  engine.Step(0.25);
  EXPECT_EQ(sets, 2);
  engine.Post([&] {
    engine::Destroy(object);  // the image's object
    engine::Destroy(other);
  });
  engine.Step(0.25);
  EXPECT_EQ(sets, 2);
  EXPECT_FALSE(onImage.IsActive());
  EXPECT_FALSE(onObject.IsActive());
}

// A test name from a case's `name`: its letters and digits.
template <class Case>
std::string NameOfCase(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

// Every way a target that a tween has written to already can end between two frames, through the
// tween's own target or through its owner: whichever it is, the next frame writes nothing to it and the
// tween ends, while a tween on an object that lives on goes on.
struct Ending {
  const char* name;
  void (*end)(GameObject* parent, GameObject* object, Image* image, engine::Component* owner);
};
const Ending kEndings[] = {
    {"the image", [](GameObject*, GameObject*, Image* image, engine::Component*) { engine::Destroy(image); }},
    {"its object",
     [](GameObject*, GameObject* object, Image*, engine::Component*) { engine::Destroy(object); }},
    {"its parent",
     [](GameObject* parent, GameObject*, Image*, engine::Component*) { engine::Destroy(parent); }},
    {"moved under a doomed object",
     [](GameObject*, GameObject* object, Image*, engine::Component*) {
       auto* doomed = GameObject::Create("doomed");
       engine::Destroy(doomed);
       object->SetParent(doomed);
     }},
    {"the owner", [](GameObject*, GameObject*, Image*, engine::Component* owner) { engine::Destroy(owner); }},
    {"the owner's object", [](GameObject*, GameObject*, Image*,
                              engine::Component* owner) { engine::Destroy(owner->GetGameObject()); }},
};

class TweenEndingTest : public TweenTest, public testing::WithParamInterface<Ending> {};

TEST_P(TweenEndingTest, TheNextFrameWritesNothingToIt) {
  auto* parent = GameObject::Create("parent");
  object->SetParent(parent);
  auto* owner = GameObject::Create("owner")->AddComponent<Owner>();
  auto* reader = GameObject::Create("reader")->AddComponent<Reader>();
  auto* survivor = GameObject::Create("survivor")->AddComponent<Image>();
  survivor->color.a = 2.0f;
  const bool throughOwner = std::string(GetParam().name).starts_with("the owner");
  auto fade = tween::FadeTo(image, 10.0f, 1.0).SetEase(Ease::Linear);
  if (throughOwner) fade.SetOwner(owner);
  auto lives = tween::FadeTo(survivor, 10.0f, 1.0).SetEase(Ease::Linear);
  Advance(0.25);
  const float written = Alpha();
  EXPECT_NE(written, 2.0f);
  engine.Post([&] { GetParam().end(parent, object, image, owner); });
  // The tweens advance after the posted action and before Update, while everything still exists.
  float seen = -1.0f;
  reader->onUpdate = [&] { seen = Alpha(); };
  engine.Step(0.125);
  EXPECT_EQ(seen, written);
  EXPECT_FALSE(fade.IsActive());
  EXPECT_TRUE(lives.IsActive());
  EXPECT_FLOAT_EQ(survivor->color.a, 2.0f + 8.0f * 0.375f);
}

INSTANTIATE_TEST_SUITE_P(Endings, TweenEndingTest, testing::ValuesIn(kEndings), NameOfCase<Ending>);

// A tween earlier in the frame's pass ends the target or the owner of a tween after it, which has been
// on its way for frames: the later one writes nothing more in that very frame, whether the end comes
// from a completion callback or from a setter.
struct EndingInThePass {
  const char* name;
  bool throughOwner;
  void (*start)(Image* trigger, std::function<void()> end);
};
const EndingInThePass kEndingsInThePass[] = {
    {"a callback ends the target", false,
     [](Image* trigger, std::function<void()> end) {
       tween::FadeTo(trigger, 0.0f, 0.5).OnComplete(std::move(end));
     }},
    {"a callback ends the owner", true,
     [](Image* trigger, std::function<void()> end) {
       tween::FadeTo(trigger, 0.0f, 0.5).OnComplete(std::move(end));
     }},
    {"a setter ends the target", false,
     [](Image* trigger, std::function<void()> end) {
       tween::FloatTo(
           trigger, [] { return 0.0f; },
           [end, calls = 0](float) mutable {
             if (++calls == 3) end();
           },
           1.0f, 10.0);
     }},
};

class TweenEndingInThePassTest : public TweenTest, public testing::WithParamInterface<EndingInThePass> {};

TEST_P(TweenEndingInThePassTest, TheLaterTweenWritesNothingInThatFrame) {
  auto* trigger = GameObject::Create("trigger")->AddComponent<Image>();
  auto* owner = GameObject::Create("owner")->AddComponent<Owner>();
  auto* reader = GameObject::Create("reader")->AddComponent<Reader>();
  GetParam().start(trigger, [&] {
    engine::Destroy(GetParam().throughOwner ? static_cast<engine::Object*>(owner) : image);
  });
  auto fade = tween::FadeTo(image, 10.0f, 1.0).SetEase(Ease::Linear);
  if (GetParam().throughOwner) fade.SetOwner(owner);
  engine.Step(0.25);
  engine.Step(0.125);
  const float written = Alpha();
  EXPECT_FLOAT_EQ(written, 2.0f + 8.0f * 0.375f);
  float seen = -1.0f;
  reader->onUpdate = [&] { seen = Alpha(); };
  engine.Step(0.125);  // the trigger's end: its callback, or its setter's third call
  EXPECT_EQ(seen, written);
  EXPECT_FALSE(fade.IsActive());
}

INSTANTIATE_TEST_SUITE_P(Endings, TweenEndingInThePassTest, testing::ValuesIn(kEndingsInThePass),
                         NameOfCase<EndingInThePass>);

TEST_F(TweenTest, ASequenceTurnsBetweenFieldsAndTracks) {
  // The alpha as a field, then through a getter and a setter, then as a field again: each step starts
  // where the one before left it, in the frame of the turn.
  auto first = tween::FadeTo(image, 6.0f, 0.5).SetEase(Ease::Linear);
  auto second =
      tween::FloatTo(
          image, [this] { return image->color.a; }, [this](float a) { image->color.a = a; }, 2.0f, 0.5)
          .SetEase(Ease::Linear);
  auto third = tween::FadeTo(image, 4.0f, 0.5).SetEase(Ease::Linear);
  tween::Sequence(tween::Sequence(first, second), third);
  const double frames[] = {0.25, 0.5, 0.5, 0.25, 0.25};  // at 0.25, 0.75, 1.25, 1.5, 1.75
  const float expected[] = {4.0f, 4.0f, 3.0f, 4.0f, 4.0f};
  for (int i = 0; i < 5; ++i) {
    engine.Step(frames[i]);
    EXPECT_FLOAT_EQ(Alpha(), expected[i]) << "frame " << i;
  }
  EXPECT_FALSE(first.IsActive());
}

TEST_F(TweenTest, SnappingAskedForOnTheWayRoundsTheNextFrame) {
  auto fade = tween::FadeTo(image, 10.0f, 1.0).SetEase(Ease::Linear);
  engine.Step(0.25);
  EXPECT_FLOAT_EQ(Alpha(), 4.0f);
  fade.SetSnapping(true);
  engine.Step(0.05);  // 4.4 on the way
  EXPECT_EQ(Alpha(), 4.0f);
  fade.SetSnapping(false);
  engine.Step(0.05);
  EXPECT_FLOAT_EQ(Alpha(), 4.8f);
}

TEST_F(TweenTest, TheOwnerDestroyedEndsTheTweenWithoutCallbacks) {
  auto* owner = GameObject::Create("owner")->AddComponent<Owner>();
  bool done = false;
  auto fade =
      tween::FadeTo(image, 10.0f, 1.0).SetEase(Ease::Linear).SetOwner(owner).OnComplete([&] { done = true; });
  tween::MoveTo(object, {0, 4, 0}, 1.0).SetEase(Ease::Linear);
  Advance(0.5);
  engine::Destroy(owner);
  Advance(1.0);
  EXPECT_FALSE(fade.IsActive());
  EXPECT_FALSE(done);
  EXPECT_FLOAT_EQ(Alpha(), 6.0f);                        // the value last written
  EXPECT_EQ(object->GetTransform().Position().y, 4.0f);  // a tween without that owner ran on
}

TEST_F(TweenTest, AnOwnerCanBeUntied) {
  auto* owner = GameObject::Create("owner")->AddComponent<Owner>();
  auto fade = tween::FadeTo(image, 10.0f, 1.0).SetOwner(owner).SetOwner(nullptr);
  engine::Destroy(owner);
  Advance(0.5);
  EXPECT_TRUE(fade.IsActive());
}

TEST_F(TweenTest, AnEmptyTargetStartsNothing) {
  LogCapture log;
  engine::Ref<Image> gone(image);
  engine::Destroy(object);
  engine.Step();
  auto fade = tween::FadeTo(gone, 1.0f, 1.0);
  EXPECT_FALSE(fade.IsActive());
  EXPECT_THAT(log.Texts(LogLevel::Error),
              ElementsAre("tween: FadeTo has no target (it is empty or destroyed); nothing is tweened"));
}

TEST(TweenEngineTest, TweensEndWithTheirEngine) {
  LogCapture log;
  tween::Tween fade;
  {
    Engine first;
    auto* image = GameObject::Create("a")->AddComponent<Image>();
    fade = tween::FadeTo(image, 0.0f, 1.0);
    first.Step();
    EXPECT_TRUE(fade.IsActive());
  }
  Engine second;
  EXPECT_FALSE(fade.IsActive());
  EXPECT_EQ(tween::ActiveCount(), 0u);
  auto* image = GameObject::Create("b")->AddComponent<Image>();
  auto next = tween::FadeTo(image, 0.0f, 0.5).SetEase(Ease::Linear);
  second.Step(0.25);
  EXPECT_FLOAT_EQ(image->color.a, 0.5f);
  EXPECT_NE(next, fade);
  EXPECT_THAT(log.Texts(LogLevel::Error), testing::IsEmpty());
}

}  // namespace
}  // namespace tweentest

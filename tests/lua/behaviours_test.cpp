// LuaBehaviour, LuaDelayAction, LongPress and ScrollRectBehaviour: their function sets, occasions and
// class-wide Lua ticks.

#include <gmock/gmock.h>

#include "engine/scroll_rect.h"
#include "framework/managers.h"
#include "lua/host_fixture.h"

namespace lua::testing {
namespace {

using ::testing::ElementsAre;

const std::string kEveryFunction = "function awake() note('awake') end" + kEveryFunctionButAwake;

class BehavioursTest : public HostTest {
 protected:
  // The count runs on over the whole environment, so only the difference is useful. StepUntil
  // takes an absolute time, hence the current time is added.
  std::uint64_t TicksOver(double seconds) {
    std::uint64_t before = Env().TickCount();
    StepUntil(engine_->Time() + seconds);
    return Env().TickCount() - before;
  }
};

// Awake and onEnable run while the behaviour is being added; start waits for the first frame and
// comes before that frame's phases.
TEST_F(BehavioursTest, LuaBehaviourCallsItsFunctionsOnTheirOccasions) {
  auto* behaviour = Add<LuaBehaviour>("Window", kEveryFunction);
  EXPECT_THAT(Journal(), ElementsAre("awake", "onEnable"));
  ClearJournal();
  engine_->Step(0.02);
  EXPECT_THAT(Journal(), ElementsAre("start", "fixedUpdate", "update", "lateUpdate"));
  ClearJournal();
  behaviour->OpenWindow("data");
  // Deactivating calls nothing in the script and activating again calls onEnable but not awake.
  // After Destroy the next step notes ondestroy alone, with no update before it.
  behaviour->GetGameObject()->SetActive(false);
  behaviour->GetGameObject()->SetActive(true);
  engine::Destroy(behaviour->GetGameObject());
  engine_->Step(0.01);
  EXPECT_THAT(Journal(), ElementsAre("openWindow data", "onEnable", "ondestroy"));
}

// Each behaviour is called only for what its script defines, and the calls of each phase keep the order
// the behaviours were added in, whatever each defines.
TEST_F(BehavioursTest, LuaBehavioursOfDifferentFunctionSetsKeepTheirOrderInEachPhase) {
  Add<LuaBehaviour>("A", "function update() note('A.update') end function lateUpdate() note('A.late') end");
  Add<LuaBehaviour>("B", "function fixedUpdate() note('B.fixed') end");
  Add<LuaBehaviour>("C", R"(
    function fixedUpdate() note('C.fixed') end
    function update() note('C.update') end
    function lateUpdate() note('C.late') end)");
  auto* none = Add<LuaBehaviour>("D", "x = 1");
  EXPECT_EQ(none->Ticks(), engine::Component::kUpdateTick);  // for its class's Lua tick only
  engine_->Step(0.02);
  EXPECT_THAT(Journal(), ElementsAre("B.fixed", "C.fixed", "A.update", "C.update", "A.late", "C.late"));
}

TEST_F(BehavioursTest, LuaBehaviourInjectionsAndStringInjections) {
  engine::GameObject* target = engine::GameObject::Create("Target");
  // The script's top-level code already reads the injected names, so they are set before it runs.
  // Strings are applied after objects, so title is "Shop" and not the target; of two strings under
  // one name the later wins, so kind is "b".
  Add<LuaBehaviour>("Window", "note(target.name, title, kind)", [&](LuaBehaviour& b) {
    b.injections = {{"target", target}, {"title", target}};
    b.stringInjections = {{"title", "Shop"}, {"kind", "a"}, {"kind", "b"}};
  });
  EXPECT_THAT(Journal(), ElementsAre("Target Shop b"));
}

TEST_F(BehavioursTest, OtherClassesCallOnlyTheirOwnFunctions) {
  auto* delay = Add<LuaDelayAction>("Delay", kEveryFunction);
  auto* press = Add<LongPress>("Press", kEveryFunction);
  auto* scroll = Add<ScrollRectBehaviour>("Scroll", kEveryFunction);
  // The script defines onEnable and lateUpdate too, yet neither appears here or in the frame
  // below, since these classes do not call them.
  EXPECT_THAT(Journal(), ElementsAre("awake", "awake", "awake"));
  ClearJournal();
  engine_->Step(0.02);
  // A phase goes through all the objects before the next phase begins.
  EXPECT_THAT(Journal(), ElementsAre("start", "start", "start", "fixedUpdate", "fixedUpdate", "fixedUpdate",
                                     "update", "update", "update"));
  EXPECT_FALSE(framework::LuaManager::Instance()->HasListeners(15000));
  ClearJournal();
  for (auto* object : {delay->GetGameObject(), press->GetGameObject(), scroll->GetGameObject()})
    engine::Destroy(object);
  engine_->Step(0.01);
  EXPECT_THAT(Journal(), ElementsAre("ondestroy", "ondestroy", "ondestroy"));
}

// Each class keeps its own lastGCTime and ticks on the first frame more than one second after it.
// Frames are 0.25 s apart, so 1.0 is not yet late enough and 1.25 is, which makes the real
// interval 1.25 s.
TEST_F(BehavioursTest, EachClassTicksAtMostOncePerSecondForAllItsComponents) {
  for (int i = 0; i < 3; ++i)
    Add<LuaBehaviour>("B" + std::to_string(i), "");
  EXPECT_EQ(TicksOver(3.0), 2u);  // at 1.25 and 2.5, whatever the number of behaviours
  for (int i = 0; i < 2; ++i)
    Add<LongPress>("P" + std::to_string(i), "");
  // LongPress keeps its own clock: it ticks at once (its last tick is at 0), then once per second.
  EXPECT_EQ(TicksOver(3.0), 2u + 3u);
  // After 2.5 the ticks fall at 3.75 and 5.0; the next, at 6.25, lies beyond the 6 s stepped so
  // far.
  EXPECT_FLOAT_EQ(LuaBehaviour::lastGCTime, 5.0f);
  EXPECT_FLOAT_EQ(LongPress::lastGCTime, 5.75f);  // 3.25, 4.5, 5.75
}

class LongPressTest : public HostTest {
 protected:
  LongPress* Press(const std::string& code = "function onLongPress() note('onLongPress') end") {
    return Add<LongPress>("Button", code);
  }
  std::vector<std::string> Infos() const { return capture_.Texts(engine::LogLevel::Info); }
};

// The hold time is 2 s and must be exceeded: pressed at 10.0, the frame at 12.0 does nothing and
// the one at 12.25 fires. Holding on until 15.0 does not fire again.
TEST_F(LongPressTest, FiresOnceOnTheFirstFrameLaterThanTheHoldTime) {
  LongPress* press = Press();
  StepUntil(10.0);
  press->OnPress(true);
  StepUntil(12.0);
  EXPECT_TRUE(Journal().empty());
  engine_->Step(0.25);
  EXPECT_THAT(Journal(), ElementsAre("onLongPress"));
  StepUntil(15.0);
  press->OnPress(false);
  EXPECT_THAT(Journal(), ElementsAre("onLongPress"));
  // Releasing after the press has fired adds no cancel line, unlike the early release in the next
  // test.
  EXPECT_THAT(Infos(), ElementsAre("长按开始", "长按触发"));
  EXPECT_FALSE(press->isStart);
  EXPECT_EQ(press->lastTime, 0.0f);
}

TEST_F(LongPressTest, ReleaseBeforeTheHoldTimeCancels) {
  LongPress* press = Press();
  StepUntil(10.0);
  press->OnPress(true);
  StepUntil(11.0);
  press->OnPress(false);
  StepUntil(14.0);
  EXPECT_TRUE(Journal().empty());
  EXPECT_THAT(Infos(), ElementsAre("长按开始", "长按取消"));
}

// The component sets durTime to 2 once awake has returned, which discards the script's 0.5. Start
// runs later, in the first frame, so a value set there stays.
TEST_F(LongPressTest, DurTimeSetInAwakeIsOverwrittenSetInStartTakesEffect) {
  LongPress* inAwake = Press("function awake() self.durTime = 0.5 end");
  EXPECT_EQ(inAwake->durTime, 2.0f);
  LongPress* inStart =
      Press("function start() self.durTime = 0.5 end function onLongPress() note('fired') end");
  StepUntil(1.0);
  inStart->OnPress(true);
  // Pressed at 1.0 with 0.5 s to hold, it is exactly due at 1.5 and so fires on the frame at 1.75.
  StepUntil(1.75);
  EXPECT_THAT(Journal(), ElementsAre("fired"));
}

// A hold time of 0 switches the press off; it does not mean firing on the next frame, even when
// held for nine seconds.
TEST_F(LongPressTest, NoHoldTimeNeverFires) {
  LongPress* press = Press("function start() self.durTime = 0 end function onLongPress() note('fired') end");
  StepUntil(1.0);
  press->OnPress(true);
  StepUntil(10.0);
  EXPECT_TRUE(Journal().empty());
}

// The exact comparison with 1 works because quarter-second frames add up without rounding. The
// press at 1 is due at 3 and fires on the next frame, 3.25.
TEST_F(LongPressTest, ScriptsPressThroughTheBinding) {
  Press(R"(
    function update() if Time.time == 1 then self:OnPress(true) end end
    function onLongPress() note('fired at', Time.time) end)");
  StepUntil(4.0);
  EXPECT_THAT(Journal(), ElementsAre("fired at 3.25"));
}

TEST_F(BehavioursTest, ScrollRectBehaviourReportsTheEndOfADrag) {
  // The callback runs before the script starts, so the ScrollRect is in place when the behaviour
  // wakes.
  auto* behaviour = Add<ScrollRectBehaviour>("List", kEveryFunction, [](ScrollRectBehaviour& b) {
    b.GetGameObject()->AddComponent<engine::ScrollRect>();
  });
  EXPECT_EQ(behaviour->durTime, 2.0f);
  ClearJournal();
  // The script is called within EndDrag itself; no frame has to pass.
  behaviour->GetGameObject()->GetComponent<engine::ScrollRect>()->EndDrag();
  EXPECT_THAT(Journal(), ElementsAre("onEndDrag"));
}

}  // namespace
}  // namespace lua::testing

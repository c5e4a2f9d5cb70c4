// What the five script carriers of the Lua host have in common and where they differ on purpose: the
// functions each calls and on which occasion, `self`, the injection kinds each takes, and what each
// sets after awake.

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/managers.h"
#include "lua/host_fixture.h"

namespace lua::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Lines = std::vector<std::string>;

// Every function name any carrier knows, each noting its own name; awake also notes whether `self` is
// the component of the class under test.
std::string EveryFunction(const std::string& className) {
  return "function awake() note('awake', tostring(self == self.gameObject:GetComponent('" + className +
         "'))) end" + kEveryFunctionButAwake;
}

struct CarrierCase {
  std::string className;
  Lines atCreation;  // awake (and onEnable)
  Lines inAFrame;    // start, then each phase's function
  Lines reEnabled;   // the object deactivated and activated again
};

void PrintTo(const CarrierCase& c, std::ostream* os) {
  *os << c.className;
}

class CarrierOccasionsTest : public HostTest, public ::testing::WithParamInterface<CarrierCase> {
 protected:
  engine::Component* AddCarrier(const std::string& className, const std::string& code) {
    if (className == "LuaInterface") return Add<LuaInterface>(className, code);
    if (className == "LuaBehaviour") return Add<LuaBehaviour>(className, code);
    if (className == "LuaDelayAction") return Add<LuaDelayAction>(className, code);
    if (className == "LongPress") return Add<LongPress>(className, code);
    return Add<ScrollRectBehaviour>(className, code);
  }
};

TEST_P(CarrierOccasionsTest, CallsOnlyItsOwnFunctionsOnTheirOccasions) {
  const CarrierCase& c = GetParam();
  engine::Component* component = AddCarrier(c.className, EveryFunction(c.className));
  EXPECT_THAT(Journal(), ElementsAreArray(c.atCreation));
  ClearJournal();
  engine_->Step(0.02);
  EXPECT_THAT(Journal(), ElementsAreArray(c.inAFrame));
  ClearJournal();
  component->GetGameObject()->SetActive(false);
  component->GetGameObject()->SetActive(true);
  EXPECT_THAT(Journal(), ElementsAreArray(c.reEnabled));
  ClearJournal();
  engine::Destroy(component->GetGameObject());
  engine_->Step(0.01);
  EXPECT_THAT(Journal(), ElementsAre("ondestroy"));
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

INSTANTIATE_TEST_SUITE_P(
    EachCarrier, CarrierOccasionsTest,
    ::testing::Values(CarrierCase{"LuaInterface", {"awake true"}, {"start", "fixedUpdate", "update"}, {}},
                      CarrierCase{"LuaBehaviour",
                                  {"awake true", "onEnable"},
                                  {"start", "fixedUpdate", "update", "lateUpdate"},
                                  {"onEnable"}},
                      CarrierCase{"LuaDelayAction", {"awake true"}, {"start", "fixedUpdate", "update"}, {}},
                      CarrierCase{"LongPress", {"awake true"}, {"start", "fixedUpdate", "update"}, {}},
                      CarrierCase{
                          "ScrollRectBehaviour", {"awake true"}, {"start", "fixedUpdate", "update"}, {}}),
    [](const ::testing::TestParamInfo<CarrierCase>& info) { return info.param.className; });

TEST_F(HostTest, LuaDelayActionTakesObjectInjections) {
  engine::GameObject* target = engine::GameObject::Create("Target");
  Add<LuaDelayAction>("Delay", "note(target.name, other.name)", [&](LuaDelayAction& d) {
    d.injections = {{"target", target}, {"other", target}};
  });
  EXPECT_THAT(Journal(), ElementsAre("Target Target"));
}

TEST_F(HostTest, LongPressAndScrollRectSetTheirHoldTimeAfterAwakeAlsoWithoutAScript) {
  for (bool withScript : {true, false}) {
    auto* press = Add<LongPress>("Press", "function awake() self.durTime = 5 end", [&](LongPress& p) {
      if (!withScript) p.luaScript = nullptr;
    });
    auto* scroll = Add<ScrollRectBehaviour>("Scroll", "function awake() self.durTime = 5 end",
                                            [&](ScrollRectBehaviour& s) {
                                              if (!withScript) s.luaScript = nullptr;
                                            });
    EXPECT_EQ(press->durTime, 2.0f) << withScript;
    EXPECT_EQ(scroll->durTime, 2.0f) << withScript;
  }
  EXPECT_THAT(Errors(), ElementsAre("LongPress on 'Press': no luaScript to run",
                                    "ScrollRectBehaviour on 'Scroll': no luaScript to run"));
}

// The frame visits a LuaBehaviour in FixedUpdate and LateUpdate only when its script defines them.
TEST_F(HostTest, LuaBehaviourTakesOnlyThePhasesItsScriptDefines) {
  using engine::Component;
  struct Case {
    const char* code;
    std::uint8_t ticks;
  };
  for (const Case& c :
       {Case{"", Component::kUpdateTick},
        Case{"function lateUpdate() end", Component::kUpdateTick | Component::kLateUpdateTick},
        Case{"function fixedUpdate() end", Component::kUpdateTick | Component::kFixedUpdateTick},
        Case{"function fixedUpdate() end function lateUpdate() end", Component::kAllTicks}}) {
    EXPECT_EQ(Add<LuaBehaviour>("B", c.code)->Ticks(), c.ticks) << c.code;
  }
}

TEST_F(HostTest, CarriersWithoutAScriptLogItAndDoNothingElse) {
  Add<LuaBehaviour>("Window", "", [](LuaBehaviour& b) { b.luaScript = nullptr; });
  Add<LuaDelayAction>("Delay", "", [](LuaDelayAction& d) { d.luaScript = nullptr; });
  Add<LuaInterface>("Host", "", [](LuaInterface& h) { h.luaScript = nullptr; });
  engine_->Step(0.02);
  EXPECT_THAT(Errors(), ElementsAre("LuaBehaviour on 'Window': no luaScript to run",
                                    "LuaDelayAction on 'Delay': no luaScript to run",
                                    "LuaInterface on 'Host': no luaScript to run"));
  // The host registered its range before binding.
  EXPECT_TRUE(framework::LuaManager::Instance()->HasListeners(15002));
}

}  // namespace
}  // namespace lua::testing

namespace lua::testing {
namespace {

// A name that holds a value which cannot be called counts as no function, with one warning, and the
// rest of the script works.
TEST_F(HostTest, ANameHoldingNoFunctionIsWarnedAboutAndCountsAsNone) {
  auto* window = Add<LuaBehaviour>("Window", R"(
    start = 0
    lateUpdate = 'later'
    openWindow = {}
    function awake() note('awake') end
    function update() note('update') end)");
  auto* host = Add<LuaInterface>("Host", "gameEvent = true function start() note('host start') end");
  EXPECT_THAT(
      capture_.Texts(engine::LogLevel::Warning),
      ElementsAre("LuaBehaviour on 'Window': 'start' is a number, not a function; it is not called",
                  "LuaBehaviour on 'Window': 'lateUpdate' is a string, not a function; it is not called",
                  "LuaBehaviour on 'Window': 'openWindow' is a table, not a function; it is not called",
                  "LuaInterface on 'Host': 'gameEvent' is a boolean, not a function; it is not called"));
  EXPECT_EQ(window->Ticks(), engine::Component::kUpdateTick);
  window->OpenWindow("data");
  host->SendLuaEventMsg(15002, "x");
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("awake", "host start", "update"));
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// A callable table is a function to the binding.
TEST_F(HostTest, ACallableValueIsTakenAsAFunction) {
  Add<LuaDelayAction>("Delay", "update = setmetatable({}, {__call = function() note('called') end})");
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("called"));
  EXPECT_TRUE(capture_.Texts(engine::LogLevel::Warning).empty());
}

}  // namespace
}  // namespace lua::testing

// A script error ends the step in progress, is logged at error level with the Lua message and its
// traceback, and the engine goes on.

#include <gmock/gmock.h>

#include "lua/host_fixture.h"

namespace lua::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class ScriptErrorsTest : public HostTest {};

TEST_F(ScriptErrorsTest, ErrorInTheChunkEndsTheBinding) {
  Add<LuaInterface>("Broken", R"(function update() note('broken update') end
function awake() note('broken awake') end
error('chunk failed'))",
                    {}, nullptr, "broken.lua.txt");
  Add<LuaBehaviour>("Healthy", "function update() note('healthy update') end");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_THAT(Errors()[0], StartsWith("broken.lua.txt:3: chunk failed\nstack traceback:\n"));
  EXPECT_THAT(Errors()[0], HasSubstr("in main chunk"));
  std::uint64_t before = Env().TickCount();
  StepUntil(1.5);
  // No lifecycle function was taken, but the host still ticks the environment.
  EXPECT_THAT(Journal(), ::testing::Each("healthy update"));
  EXPECT_EQ(Journal().size(), 6u);
  EXPECT_EQ(Env().TickCount() - before, 2u);  // LuaInterface's and LuaBehaviour's ticks at 1.25
}

TEST_F(ScriptErrorsTest, ErrorInUpdateEndsTheRestOfThatFrameStep) {
  Add<LuaInterface>("Host", R"(
    frames = 0
    function update()
      frames = frames + 1
      note('update', frames)
      if frames <= 8 then error('frame failed') end
    end)",
                    {}, nullptr, "main.lua.txt");
  std::uint64_t before = Env().TickCount();
  StepUntil(2.0);  // 8 frames, each failing before the tick check
  EXPECT_EQ(Env().TickCount(), before);
  EXPECT_EQ(Errors().size(), 8u);
  EXPECT_THAT(Errors()[0], StartsWith("main.lua.txt:6: frame failed\nstack traceback:\n"));
  engine_->Step(0.25);  // the first frame without an error makes the overdue tick
  EXPECT_EQ(Env().TickCount(), before + 1);
  EXPECT_EQ(Journal().size(), 9u);
}

// Behaviours update in runs, many to one protected call: an error still ends only that behaviour's
// update, with the same log line a lone call gives (the message and the traceback of the script's own
// frames), the next behaviour goes on in the same frame, and the class's tick is made by the first that
// succeeds.
TEST_F(ScriptErrorsTest, ErrorInOneBehavioursUpdateEndsOnlyThatUpdate) {
  const std::string failing = R"(
    function update()
      note('failing')
      error('update failed')
    end)";
  Add<LuaInterface>("Lone", failing, {}, nullptr, "first.lua.txt");  // called alone, not in a run
  Add<LuaBehaviour>("First", failing, {}, nullptr, "first.lua.txt");
  Add<LuaBehaviour>("Second", "function update() note('second') end");
  Add<LuaBehaviour>("Third", failing, {}, nullptr, "third.lua.txt");
  Add<LuaBehaviour>("Fourth", "function update() note('fourth') end");
  std::uint64_t before = Env().TickCount();
  StepUntil(1.25);  // 5 frames; the behaviours' tick falls due in the fifth, the failing host's never
  EXPECT_EQ(Env().TickCount() - before, 1u);
  const std::vector<std::string> journal = Journal();
  ASSERT_EQ(journal.size(), 25u);
  EXPECT_THAT(std::vector<std::string>(journal.begin(), journal.begin() + 5),
              ElementsAre("failing", "failing", "second", "failing", "fourth"));
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 15u);
  EXPECT_EQ(errors[0],
            "first.lua.txt:4: update failed\nstack traceback:\n\t[C]: in function 'error'\n"
            "\tfirst.lua.txt:4: in function <first.lua.txt:2>");
  EXPECT_EQ(errors[1], errors[0]);  // the same line as the lone call's
  EXPECT_THAT(errors[2], StartsWith("third.lua.txt:4: update failed\nstack traceback:\n"));
}

// The memory budget refuses inside a run's protected call as inside a lone call: the behaviour that runs
// out gets Lua's memory error, logged, and the behaviours after it update in the same frame.
TEST_F(ScriptErrorsTest, ABehaviourPastTheMemoryBudgetEndsOnlyItsUpdate) {
  Add<LuaBehaviour>("Hoarder", R"(
    function update()
      note('hoarder')
      hoard = {}
      while true do hoard[#hoard + 1] = ('x'):rep(4096) .. #hoard end
    end)");
  Add<LuaBehaviour>("After", "function update() hoard = nil note('after') end");
  const std::size_t limit = Env().MemoryLimit();
  Env().SetMemoryLimit(Env().MemoryInUse() + (std::size_t{8} << 20));
  engine_->Step(0.25);
  Env().SetMemoryLimit(limit);
  EXPECT_THAT(Journal(), ElementsAre("hoarder", "after"));
  EXPECT_THAT(Errors(), ElementsAre("not enough memory"));
}

TEST_F(ScriptErrorsTest, ErrorInGameEventEndsTheRestOfTheDelivery) {
  auto* first = Add<LuaInterface>("First", R"(
    failures = 0
    function gameEvent(id, object, text)
      note('first', text)
      if text == 'one' then error('delivery failed') end
    end)",
                                  {}, nullptr, "first.lua.txt");
  Add<LuaInterface>("Second", "function gameEvent(id, object, text) note('second', text) end");
  Add<LuaBehaviour>("Sender", R"(
    sent = 0
    function update()
      sent = sent + 1
      host:GetComponent('LuaInterface'):SendLuaEventMsg(15002, sent == 1 and 'one' or 'two')
      note('after send', sent)
    end)",
                    [&](LuaBehaviour& b) {
                      b.injections = {{"host", first->GetGameObject()}};
                    });
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("first one"));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_THAT(Errors()[0],
              StartsWith("script.lua.txt:5: first.lua.txt:5: delivery failed\nstack traceback:\n"));
  ClearJournal();
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("first two", "second two", "after send 2"));
}

}  // namespace
}  // namespace lua::testing

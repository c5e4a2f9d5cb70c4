// The scripts' memory budget: past it a script's allocation fails with Lua's memory error, inside pcall
// or ending the step in progress, and the environment goes on; native calls are never refused in the
// middle of their C++ work.

#include <gtest/gtest.h>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "script/script.h"
#include "script/script_test.h"

namespace {

using script::LuaEnv;
using script::LuaError;

constexpr std::size_t kBudget = std::size_t{16} << 20;

// Keeps every piece it makes, so that nothing becomes garbage the collector could free.
const char kHoardForever[] = R"(
  hoard = {}
  while true do hoard[#hoard + 1] = ('x'):rep(4096) .. #hoard end
)";

class MemoryBudgetTest : public ::testing::Test {
 protected:
  MemoryBudgetTest() { env.SetMemoryLimit(kBudget); }

  std::string ErrorOf(const std::string& code) { return scripttest::ErrorOf(env, code); }

  // After a failed hoard: the environment is usable again once the hoard is dropped.
  void ExpectRecovered() {
    env.Run("hoard = nil collectgarbage()", "drop");
    EXPECT_LT(env.MemoryInUse(), kBudget / 4);
    EXPECT_EQ(env.Evaluate<std::string>("return ('ab'):rep(3)"), "ababab");
  }

  LuaEnv env;
};

TEST_F(MemoryBudgetTest, TheDefaultComesFromTheSettingsAndAppliesToNewEnvironments) {
  EXPECT_EQ(LuaEnv::kDefaultMemoryLimit, std::size_t{512} << 20);
  std::size_t before = LuaEnv::DefaultMemoryLimit();
  LuaEnv::SetDefaultMemoryLimit(kBudget * 2);
  LuaEnv made;
  LuaEnv::SetDefaultMemoryLimit(before);
  EXPECT_EQ(made.MemoryLimit(), kBudget * 2);
  EXPECT_GT(made.MemoryInUse(), 0u);
  EXPECT_LT(made.MemoryInUse(), std::size_t{1} << 20);
}

TEST_F(MemoryBudgetTest, InsidePcallTheScriptGetsTheErrorAndGoesOn) {
  auto [ok, message] = env.Evaluate<std::tuple<bool, std::string>>(std::string("return pcall(load(") + "[[" +
                                                                   kHoardForever + "]]))");
  EXPECT_FALSE(ok);
  EXPECT_EQ(message, "not enough memory");
  EXPECT_LE(env.MemoryInUse(), kBudget);
  ExpectRecovered();
}

TEST_F(MemoryBudgetTest, OutsidePcallTheStepFailsWithALuaError) {
  EXPECT_EQ(ErrorOf(kHoardForever), "not enough memory");
  ExpectRecovered();
  // A chunk that does not fit is refused while it compiles.
  std::string huge = "return {";
  for (int i = 0; i < 200000; ++i)
    huge += "'" + std::to_string(i) + "',";
  huge += "}";
  env.SetMemoryLimit(env.MemoryInUse() + (std::size_t{1} << 20));
  EXPECT_EQ(ErrorOf(huge), "not enough memory");
  EXPECT_EQ(env.Evaluate<int>("return 6 * 7"), 42);
}

TEST_F(MemoryBudgetTest, GarbageIsCollectedBeforeAnAllocationIsRefused) {
  env.Run("collectgarbage('stop')", "stop");  // only the refusal's own collection can free memory
  EXPECT_EQ(env.Evaluate<int>(R"(
    local made = 0
    for i = 1, 20000 do  -- ten budgets of garbage
      local garbage = {}
      for j = 1, 512 do garbage[j] = j end
      made = made + 1
    end
    return made
  )"),
            20000);
}

struct Bulk {};

// A native call is C++ work between Lua API calls: its own pushes are granted over budget (the jump of
// a memory error would skip its destructors), and the script's next allocation fails instead.
TEST_F(MemoryBudgetTest, ANativeCallIsNeverRefusedHalfway) {
  script::Class<Bulk>("Bulk").Static("Make", [](std::size_t bytes) {
    std::vector<std::string> parts(4, std::string(bytes / 4, 'x'));
    return parts;
  });
  auto [ok, parts, size] = env.Evaluate<std::tuple<bool, int, int>>(std::string("local ok = pcall(load([[") +
                                                                    kHoardForever + "]]))\n" +
                                                                    "local made = Bulk.Make(1 << 20)\n"
                                                                    "return ok, #made, #made[1]");
  EXPECT_FALSE(ok);
  EXPECT_EQ(parts, 4);
  EXPECT_EQ(size, 1 << 18);
  EXPECT_GT(env.MemoryInUse(), kBudget);
  ExpectRecovered();
}

// An engine step that runs out of script memory fails like any script error; the next frame runs.
class ScriptedUpdate : public engine::Component {
  ENGINE_COMPONENT(ScriptedUpdate)

 public:
  script::Function<void()> update;
  void Update() override { update(); }
};

TEST_F(MemoryBudgetTest, AnEngineStepThatRunsOutFailsAndTheNextFrameRuns) {
  engine::Engine engine;
  auto* host = engine::GameObject::Create("host")->AddComponent<ScriptedUpdate>();
  std::string scene = R"(
    frames = 0
    function update()
      frames = frames + 1
      if frames == 1 then
        )";
  scene += kHoardForever;
  scene += R"(
      end
      hoard = nil
    end
  )";
  env.Run(scene, "scene");
  host->update = env.Globals().Get<script::Function<void()>>("update");
  engine::LogCapture capture;
  engine.Step();
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error), (std::vector<std::string>{"not enough memory"}));
  engine.Step();
  engine.Step();
  EXPECT_EQ(env.Evaluate<int>("return frames"), 3);
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error).size(), 1u);
  ExpectRecovered();
}

}  // namespace

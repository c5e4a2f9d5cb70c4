// The one Lua environment outlives everything that can come and go in a scene: a second MsgCenter,
// whether the scene has two or a script adds one, leaves it to the scripts bound in it.

#include "script/main_env.h"

#include <gmock/gmock.h>

#include "engine/scene.h"
#include "lua/host_fixture.h"

namespace lua::testing {
namespace {

using ::testing::ElementsAre;

class MainEnvTest : public HostTest {
 protected:
  // A host and a window whose updates note each frame, made before the second MsgCenter comes.
  void AddCounters() {
    Add<LuaInterface>("Host", "n = 0 function update() n = n + 1 note('host', n) end");
    Add<LuaBehaviour>("Window", "n = 0 function update() n = n + 1 note('window', n) end");
  }
  std::vector<std::string> Infos() const { return capture_.Texts(engine::LogLevel::Info); }
};

TEST_F(MainEnvTest, ASecondMsgCenterInTheSceneLeavesTheEnvironmentOpen) {
  AddCounters();
  lua_State* before = Env().State();
  engine_->Step();
  engine::LoadSceneText(R"({"objects": [{"name": "Bus2", "components": [{"type": "MsgCenter"}]}]})");
  engine_->Step();
  EXPECT_EQ(Env().State(), before);
  EXPECT_THAT(Journal(), ElementsAre("host 1", "window 1", "host 2", "window 2"));
  EXPECT_THAT(Infos(), ::testing::Not(::testing::Contains("Lua environment created")));
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(MainEnvTest, AScriptAddingAMsgCenterKeepsRunning) {
  AddCounters();
  Add<LuaBehaviour>("Adder", R"(
    frames = 0
    function update()
      frames = frames + 1
      if frames == 1 then self.gameObject:AddComponent('MsgCenter') note('added') end
    end)");
  for (int i = 0; i < 3; ++i)
    engine_->Step();
  EXPECT_THAT(Journal(),
              ElementsAre("host 1", "window 1", "added", "host 2", "window 2", "host 3", "window 3"));
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(MainEnvTest, TheEnvironmentIsMadeOnceAndTheSessionHandsOutTheSameOne) {
  EXPECT_TRUE(script::MainEnv::Exists());
  EXPECT_FALSE(script::MainEnv::Open());
  EXPECT_EQ(&framework::Session::Instance().LuaEnv(), &script::MainEnv::Get());
}

}  // namespace
}  // namespace lua::testing

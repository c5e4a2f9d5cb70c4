// Scripts that keep objects after the engine destroyed them get errors or nil, never freed memory
// (this suite runs under AddressSanitizer in CI).

#include <gmock/gmock.h>

#include "lua/host_fixture.h"

namespace lua::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class DestroyedObjectsTest : public HostTest {};

TEST_F(DestroyedObjectsTest, UsingAKeptObjectAfterItWasDestroyedIsAnErrorNotACrash) {
  Env().Run("kept = {}", "setup");
  engine::GameObject* target = engine::GameObject::Create("Target");
  auto* window = Add<LuaBehaviour>("Window", "function awake() kept.window = self end");
  Add<LuaBehaviour>("Keeper", R"(
    frame = 0
    function start() kept.target = target end
    function update()
      frame = frame + 1
      if frame == 1 then return end
      note('alive', kept.target:IsAlive(), kept.window:IsAlive())
      note('parent', GameObject.Create('child', kept.target).parent)
      if frame == 3 then kept.target:SetActive(false) else kept.window:OpenWindow('x') end
    end)",
                    [&](LuaBehaviour& b) {
                      b.injections = {{"target", target}};
                    });
  engine_->Step();
  engine::Destroy(target);
  engine::Destroy(window->GetGameObject());
  engine_->Step();  // the first update of the keeper; destruction happens at the end of this frame
  ASSERT_EQ(engine::GameObject::Find("Target"), nullptr);
  ClearJournal();
  engine_->Step();
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("alive false false", "parent nil", "alive false false", "parent nil"));
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_THAT(Errors()[0],
              StartsWith("script.lua.txt:9: calling 'SetActive' on bad self (destroyed GameObject)"));
  EXPECT_THAT(Errors()[1],
              StartsWith("script.lua.txt:9: calling 'OpenWindow' on bad self (destroyed LuaBehaviour)"));
  Env().Tick();
  EXPECT_FALSE(Env().Evaluate<bool>("return kept.target:IsAlive()"));
}

}  // namespace
}  // namespace lua::testing

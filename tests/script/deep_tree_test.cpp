// A script that builds a chain of objects far deeper than any call stack would hold, each the child of
// the one before, and walks it through the engine API scripts get: nothing may crash, now or at exit.

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/register.h"
#include "script/engine_bindings.h"
#include "script/script.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kChainDepth = 50'000;
#else
constexpr int kChainDepth = 200'000;
#endif

constexpr const char* kBuildChain = R"(
  local root = GameObject.Create('link0', nil)
  local last = root
  for i = 1, depth - 1 do
    last = GameObject.Create('link' .. i, last)
    last.localPosition = Vector3(1, 0, 0)
  end
  last:AddComponent('Text')
  chain, tip = root, last
)";

class DeepTreeScriptTest : public ::testing::Test {
 protected:
  DeepTreeScriptTest() {
    engine::RegisterComponents();
    script::RegisterEngineBindings();
  }
  void BuildChain() {
    env.Globals().Set("depth", kChainDepth);
    env.Run(kBuildChain, "chain");
  }

  engine::Engine engine;
  script::LuaEnv env;
};

TEST_F(DeepTreeScriptTest, AScriptWalksCopiesAndDestroysADeepChain) {
  BuildChain();
  const std::string deepest = "link" + std::to_string(kChainDepth - 1);
  EXPECT_TRUE(env.Evaluate<bool>("return GameObject.Find('" + deepest + "') == tip"));
  EXPECT_EQ(env.Evaluate<float>("return tip.position.x"), static_cast<float>(kChainDepth - 1));
  std::string path = env.Evaluate<std::string>("return tip.path");
  EXPECT_EQ(path.substr(0, 12), "link0/link1/");
  EXPECT_EQ(path.substr(path.size() - deepest.size() - 1), "/" + deepest);
  env.Run("chain:SetActive(false)", "t");
  EXPECT_FALSE(env.Evaluate<bool>("return tip.activeInHierarchy"));
  env.Run("chain:SetActive(true)", "t");
  EXPECT_TRUE(env.Evaluate<bool>("return tip.activeInHierarchy"));

  std::size_t liveBefore = engine::Object::LiveCount();
  env.Run("copy = GameObject.Instantiate(chain, nil)", "t");
  EXPECT_EQ(engine::Object::LiveCount(), liveBefore + kChainDepth + 1);  // the links and the one Text
  EXPECT_EQ(env.Evaluate<std::string>("return copy.name"), "link0(Clone)");
  env.Run("GameObject.Destroy(copy) GameObject.Destroy(chain)", "t");
  engine.Step();
  EXPECT_FALSE(env.Evaluate<bool>("return tip:IsAlive()"));
  EXPECT_EQ(engine::Object::LiveCount(), liveBefore - kChainDepth - 1);
}

TEST_F(DeepTreeScriptTest, AnEngineEndsWithAScriptsDeepChainInPlace) {
  BuildChain();
  // The fixture's engine destroys the chain when the test ends; a crash there fails the test program.
  EXPECT_EQ(env.Evaluate<std::string>("return tip.name"), "link" + std::to_string(kChainDepth - 1));
}

}  // namespace

// What scripts see of the platform words, the bundle root and the time helpers.

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/register.h"
#include "framework/register.h"
#include "framework/session.h"
#include "hotupdate/path_tools.h"
#include "hotupdate/register.h"
#include "lua/register.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace {

// The component types are registered before the script environment is first used, and the platform
// is set before any script asks for it.
TEST(PathAndTimeLuaTest, ScriptsReachTheStaticToolsAndTheConstValueComponent) {
  engine::RegisterComponents();
  framework::RegisterComponents();
  lua::RegisterComponents();
  hotupdate::RegisterComponents();
  engine::Engine engine;
  engine.Application().SetPlatform(engine::PlatformKind::IPhonePlayer);
  engine.Application().SetPersistentDataPath("data");
  auto& env = script::MainEnv::Get();
  EXPECT_EQ(env.Evaluate<std::string>("return IPathTools.GetPlatformFolderName()"), "Ios");
  EXPECT_EQ(env.Evaluate<std::string>("return IPathTools.GetAssetBundlePath()"), "data/AssetBundles/Ios");
  EXPECT_EQ(env.Evaluate<std::string>("return IPathTools.GetAppFilePath()"), "data");
  // Before a ConstValue exists, the null instance reaches scripts as nil, so they can test for it.
  EXPECT_TRUE(env.Evaluate<bool>("return ConstValue.Instance == nil"));
  engine::GameObject::Create("consts")->AddComponent("ConstValue");  // as a scene would place it
  // The two tools spell the platform differently: "Ios" in folder names, "IOS" here. Scripts must
  // not swap one for the other.
  EXPECT_EQ(env.Evaluate<std::string>("return ConstValue.Instance.PathformName"), "IOS");
  EXPECT_TRUE(env.Evaluate<bool>("return ConstValue.Instance.IsIOS"));
  // Ticks are milliseconds since the start of year 1. Midnight of 1970-01-01 is
  // 62'135'596'800'000, and eight hours add 28'800'000.
  EXPECT_EQ(env.Evaluate<std::int64_t>("return CalculateTools.ConvertToTicks('1970-01-01 08:00')"),
            62'135'625'600'000LL);
  // 1999 ms past the start is 1.999 s; the fraction is dropped, not rounded.
  EXPECT_EQ(env.Evaluate<std::int64_t>(
                "return CalculateTools.SysTicksToUnixSeconds(CalculateTools.UnixStartTicks + 1999)"),
            1);
  // Subtracting the start ticks from the smallest integer first would leave the 64-bit range, so
  // the result must be reached without wrapping.
  EXPECT_EQ(env.Evaluate<std::int64_t>("return CalculateTools.SysTicksToUnixSeconds(math.mininteger)"),
            -9'223'434'172'480'375LL);
  EXPECT_EQ(env.Evaluate<std::int64_t>("return CalculateTools.SysTicksToUnixSeconds(math.maxinteger)"),
            9'223'309'901'229'175LL);
  // The engine's clock started at zero, so one step of 0.5 s reads as exactly 500 ms.
  engine.Step(0.5);
  EXPECT_EQ(env.Evaluate<std::int64_t>("return CalculateTools.CurremtMSeconds()"), 500);
  // This one follows the real clock, so only a lower bound can be checked.
  EXPECT_GT(env.Evaluate<std::int64_t>("return CalculateTools.UnixSecondsNow()"), 1'600'000'000);
}

}  // namespace

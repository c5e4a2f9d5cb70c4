// The facade's small operations: the device identifier, the two conversions, the persistent texts.

#include "net/net_tool.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "framework/session.h"
#include "net/register.h"
#include "net/u3d_util.h"
#include "script/lua_env.h"
#include "script/main_env.h"
#include "support/temp_dir.h"

namespace {

using net::U3DUtil;

// Blanks around the number and a single sign are accepted; other malformed text and values outside
// the 32-bit range give 0. A result of 0 therefore does not tell bad input from a real zero. The
// smallest value is written as -2147483647 - 1 because the literal 2147483648 does not fit an int
// before the minus is applied.
TEST(U3DUtilTest, SafeConvertToInt32) {
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"42", 42},
      {"  -17\t", -17},
      {"+5", 5},
      {"12a", 0},
      {"", 0},
      {"   ", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", 0},
      {"1 2", 0},
      {"++1", 0},
      {"0x10", 0},
  };
  // The quotes in the failure message make empty and blank inputs visible.
  for (const auto& [text, value] : cases)
    EXPECT_EQ(U3DUtil::SafeConvertToInt32(text), value) << "'" << text << "'";
}

TEST(U3DUtilTest, TransStringToPathArrDropsEmptyParts) {
  using Parts = std::vector<std::string>;
  EXPECT_EQ(U3DUtil::TransStringToPathArr(""), Parts{});
  // The leading separator would give an empty first part, so four pieces become three. The
  // expected list is in parentheses because the macro would otherwise take its commas as argument
  // separators.
  EXPECT_EQ(U3DUtil::TransStringToPathArr("|2_3|3_3|3_4"), (Parts{"2_3", "3_3", "3_4"}));
  EXPECT_EQ(U3DUtil::TransStringToPathArr("a||b|"), (Parts{"a", "b"}));
  EXPECT_EQ(U3DUtil::TransStringToPathArr("|||"), Parts{});
  EXPECT_EQ(U3DUtil::TransStringToPathArr("single"), Parts{"single"});
}

// From a script a missing text (nil, or no argument) reads as the empty text; another type is still an
// error of the call.
TEST(U3DUtilTest, AMissingTextFromAScriptReadsAsTheEmptyText) {
  net::RegisterComponents();
  const script::LuaEnv& env = script::MainEnv::Get();
  struct Case {
    const char* code;
    const char* result;
  } cases[] = {
      {"return #U3DUtil.TransStringToPathArr(nil)", "0"},
      {"return #U3DUtil.TransStringToPathArr()", "0"},
      {"return U3DUtil.SafeConvertToInt32(nil)", "0"},
      {"return U3DUtil.SafeConvertToInt32()", "0"},
      {"return U3DUtil.TransStringToPathArr('|2_3|')[1]", "2_3"},
      {"return U3DUtil.SafeConvertToInt32(' 7 ')", "7"},
      {"return select(2, pcall(U3DUtil.SafeConvertToInt32, {}))",
       "bad argument #1 to 'SafeConvertToInt32' (string expected, got table)"},
  };
  // Each snippet begins with its own return, so it is wrapped in a function that is called at
  // once. tostring lets numbers and texts share one expected type: the number 7 is compared as
  // "7".
  for (const Case& c : cases)
    EXPECT_EQ(env.Evaluate<std::string>("return tostring((function() " + std::string(c.code) + " end)())"),
              c.result)
        << c.code;
}

TEST(U3DUtilTest, TheDeviceIdentifierFollowsTheLogInPathAndThePlatform) {
  engine::Engine engine;
  testsupport::TempDir data;
  engine.Application().SetPersistentDataPath(data.String());
  for (auto kind : {engine::PlatformKind::WindowsPlayer, engine::PlatformKind::WindowsEditor,
                    engine::PlatformKind::OSXPlayer, engine::PlatformKind::OSXEditor}) {
    engine.Application().SetPlatform(kind);
    // The identifier outlives a loop pass, so it is emptied first; otherwise the second platform
    // would still see "channel-user".
    U3DUtil::SetDeviceID("");
    EXPECT_EQ(U3DUtil::GetDeviceID(), "test112");
    U3DUtil::SetDeviceID("channel-user");
    EXPECT_EQ(U3DUtil::GetDeviceID(), "channel-user");
  }
  engine.Application().SetPlatform(engine::PlatformKind::Android);
  U3DUtil::SetDeviceID("");
  EXPECT_EQ(U3DUtil::GetDeviceID(), engine::DeviceUniqueIdentifier());
  // Shows that the desktop placeholder is not used here, which the comparison above alone would
  // not prove if both were equal.
  EXPECT_NE(U3DUtil::GetDeviceID(), "test112");
}

TEST(NetToolTest, TextsKeptInThePersistentStore) {
  engine::Engine engine;
  testsupport::TempDir data;
  engine.Application().SetPersistentDataPath(data.String());
  auto* tool = engine::GameObject::Create("Tools")->AddComponent<net::NetTool>();
  // No frame has been stepped, so the instance must be set by the time AddComponent returns.
  EXPECT_EQ(net::NetTool::Instance(), tool);
  tool->SaveToLocalDB("lastRole", "mage");
  EXPECT_EQ(tool->GetFromLocalDB("lastRole"), "mage");
  EXPECT_EQ(tool->GetFromLocalDB("absent"), "");

  // One call must reach two places: the stored preference and the running session's game host.
  tool->SetHisGameServer("10.0.0.7");
  EXPECT_EQ(tool->GetHisGameServer(), "10.0.0.7");
  EXPECT_EQ(engine::Prefs::Instance().GetString("GameServerIP"), "10.0.0.7");
  EXPECT_EQ(framework::Session::Instance().GameHost(), "10.0.0.7");

  framework::GameUrl url;
  url.GameHost = "game.example";
  framework::Session::Instance().SetCurGameUrl(url);
  EXPECT_EQ(tool->GetGameServers(), "game.example");
  framework::Session::Instance().SetCurGameUrl(std::nullopt);
  EXPECT_EQ(tool->GetGameServers(), "");
  EXPECT_FALSE(tool->IsTest());
  EXPECT_EQ(tool->GetChannel(), "TapTap");
  EXPECT_FALSE(tool->GameAuthSuccess());
  tool->SetGameAuthSuccess(true);
  EXPECT_TRUE(tool->GameAuthSuccess());
}

}  // namespace

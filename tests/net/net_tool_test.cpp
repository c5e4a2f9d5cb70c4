// The facade's small operations: the device identifier, the two conversions, the persistent texts.

#include "net/net_tool.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "framework/session.h"
#include "net/u3d_util.h"
#include "support/temp_dir.h"

namespace {

using net::U3DUtil;

// Zero doubles as the answer for text that does not convert, so callers cannot tell a bad text
// from "0". Blanks around the number and one leading sign are accepted; trailing letters, inner
// blanks and hex are not. One step past either 32-bit limit gives 0, neither a clamped nor a
// wrapped value. The minimum is written as -2147483647 - 1 because 2147483648 does not fit a
// 32-bit int before the minus applies.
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
  for (const auto& [text, value] : cases)
    EXPECT_EQ(U3DUtil::SafeConvertToInt32(text), value) << "'" << text << "'";
}

TEST(U3DUtilTest, TransStringToPathArrDropsEmptyParts) {
  using Parts = std::vector<std::string>;
  EXPECT_EQ(U3DUtil::TransStringToPathArr(""), Parts{});
  // The leading separator would yield an empty first part, which is dropped; the underscore does
  // not split, so "2_3" stays whole.
  EXPECT_EQ(U3DUtil::TransStringToPathArr("|2_3|3_3|3_4"), (Parts{"2_3", "3_3", "3_4"}));
  EXPECT_EQ(U3DUtil::TransStringToPathArr("a||b|"), (Parts{"a", "b"}));
  EXPECT_EQ(U3DUtil::TransStringToPathArr("|||"), Parts{});
  EXPECT_EQ(U3DUtil::TransStringToPathArr("single"), Parts{"single"});
}

TEST(U3DUtilTest, TheDeviceIdentifierFollowsTheLogInPathAndThePlatform) {
  engine::Engine engine;
  testsupport::TempDir data;
  engine.Application().SetPersistentDataPath(data.String());
  for (auto kind : {engine::PlatformKind::WindowsPlayer, engine::PlatformKind::WindowsEditor,
                    engine::PlatformKind::OSXPlayer, engine::PlatformKind::OSXEditor}) {
    engine.Application().SetPlatform(kind);
    // The identifier is static state, so each round has to clear the "channel-user" left by the
    // one before, or the fallback would not show.
    U3DUtil::SetDeviceID("");
    EXPECT_EQ(U3DUtil::GetDeviceID(), "test112");
    U3DUtil::SetDeviceID("channel-user");
    EXPECT_EQ(U3DUtil::GetDeviceID(), "channel-user");
  }
  engine.Application().SetPlatform(engine::PlatformKind::Android);
  U3DUtil::SetDeviceID("");
  EXPECT_EQ(U3DUtil::GetDeviceID(), engine::DeviceUniqueIdentifier());
  EXPECT_NE(U3DUtil::GetDeviceID(), "test112");
}

TEST(NetToolTest, TextsKeptInThePersistentStore) {
  engine::Engine engine;
  testsupport::TempDir data;
  engine.Application().SetPersistentDataPath(data.String());
  auto* tool = engine::GameObject::Create("Tools")->AddComponent<net::NetTool>();
  EXPECT_EQ(net::NetTool::Instance(), tool);
  tool->SaveToLocalDB("lastRole", "mage");
  EXPECT_EQ(tool->GetFromLocalDB("lastRole"), "mage");
  EXPECT_EQ(tool->GetFromLocalDB("absent"), "");

  // One call has to reach three places: the tool's own getter, the stored "GameServerIP"
  // preference and the session's game host.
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

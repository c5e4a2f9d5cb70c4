// The scripts' memory budget and call time limit as settings: their defaults, their bounds, and their
// way onto the environments made after the settings were applied.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "framework/settings.h"
#include "script/call_limit.h"
#include "script/lua_env.h"

namespace framework {
namespace {

TEST(ScriptMemorySettingTest, DefaultsTo512MiBAndReachesNewEnvironments) {
  Settings s;
  EXPECT_EQ(s.scriptMemoryMiB, 512u);
  EXPECT_EQ(std::size_t{s.scriptMemoryMiB} << 20, script::LuaEnv::kDefaultMemoryLimit);
  ASSERT_TRUE(s.LoadJson(R"({"scriptMemoryMiB": 64})", "t"));
  ASSERT_TRUE(s.Set("scriptMemoryMiB", "32"));
  EXPECT_EQ(s.scriptMemoryMiB, 32u);
  EXPECT_EQ(s.Describe().back(), "scriptMemoryMiB: 32");

  std::size_t before = script::LuaEnv::DefaultMemoryLimit();
  s.ApplyToScripts();
  script::LuaEnv env;
  script::LuaEnv::SetDefaultMemoryLimit(before);
  EXPECT_EQ(env.MemoryLimit(), std::size_t{32} << 20);
}

TEST(ScriptMemorySettingTest, SizesOutOfRangeAreRefused) {
  for (const char* value : {"0", "-1", "1048577", "x", "1.5"}) {
    engine::LogCapture capture;
    Settings s;
    EXPECT_FALSE(s.Set("scriptMemoryMiB", value)) << value;
    EXPECT_EQ(s.scriptMemoryMiB, 512u);
    ASSERT_EQ(capture.Texts(engine::LogLevel::Error).size(), 1u) << value;
  }
  engine::LogCapture capture;
  Settings s;
  EXPECT_FALSE(s.LoadJson(R"({"scriptMemoryMiB": "64"})", "t"));
  EXPECT_FALSE(s.LoadJson(R"({"scriptMemoryMiB": 0})", "t"));
  EXPECT_EQ(
      capture.Texts(engine::LogLevel::Error),
      (std::vector<std::string>{"settings t: scriptMemoryMiB: an integer is expected",
                                "settings t: scriptMemoryMiB: a size in MiB from 1 to 1048576 is expected"}));
  EXPECT_TRUE(s.Set("scriptMemoryMiB", "1"));
  EXPECT_TRUE(s.Set("scriptMemoryMiB", "1048576"));
}

TEST(ScriptCallSecondsSettingTest, DefaultsTo10SecondsIsBoundedAndReachesTheScripts) {
  Settings s;
  EXPECT_EQ(s.scriptCallSeconds, 10u);
  EXPECT_EQ(std::chrono::seconds(s.scriptCallSeconds), script::kDefaultCallTimeLimit);
  {
    engine::LogCapture capture;
    for (const char* value : {"0", "3601", "x"})
      EXPECT_FALSE(s.Set("scriptCallSeconds", value)) << value;
    EXPECT_EQ(
        capture.Texts(engine::LogLevel::Error),
        (std::vector<std::string>{"settings: scriptCallSeconds: a time in seconds from 1 to 3600 is expected",
                                  "settings: scriptCallSeconds: a time in seconds from 1 to 3600 is expected",
                                  "settings: scriptCallSeconds: an integer is expected"}));
  }
  ASSERT_TRUE(s.Set("scriptCallSeconds", "3"));
  s.ApplyToScripts();
  EXPECT_EQ(script::CallTimeLimit(), std::chrono::seconds(3));
  script::SetCallTimeLimit(script::kDefaultCallTimeLimit);
}

}  // namespace
}  // namespace framework

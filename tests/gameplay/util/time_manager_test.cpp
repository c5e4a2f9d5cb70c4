// The counter clock and the server clock on injected sources: no test waits. The wall clock is read
// once at Init; the counter's 32-bit advance moves Now, also across the counter's wrap.

#include "gameplay/util/time_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/log.h"
#include "gameplay/util/my_date_time.h"
#include "hotupdate/calculate_tools.h"
#include "script/class.h"
#include "script/lua_env.h"

namespace utiltest {
namespace {

using gameplay::MyDateTime;
using gameplay::TimeManager;

constexpr std::int64_t kTicksPerMs = 10000;
// 2024-05-01 12:00:00.000 in calendar ticks.
const std::int64_t kWallTicks =
    hotupdate::CalculateTools::ConvertToTicks("2024-05-01 12:00:00") * kTicksPerMs;

class ClockTest : public ::testing::Test {
 protected:
  ClockTest() {
    MyDateTime::SetClocks({[this] { return counter; }, [this] { return wall; }});
    TimeManager::LocalTimeSubServerTime = 0;
  }
  ~ClockTest() override {
    MyDateTime::ResetClocks();
    TimeManager::LocalTimeSubServerTime = 0;
  }

  std::int32_t counter = 5000;
  std::int64_t wall = kWallTicks;
};

TEST_F(ClockTest, NowIsTheWallClockAtInitPlusTheCounterAdvance) {
  MyDateTime::Init();
  EXPECT_EQ(MyDateTime::StartDateTime(), kWallTicks);
  EXPECT_EQ(MyDateTime::StartTickCount(), 5000);
  EXPECT_EQ(MyDateTime::Now(), kWallTicks);
  counter += 1234;
  wall -= 3600LL * 1000 * kTicksPerMs;  // the device's clock set back an hour: Now does not follow
  EXPECT_EQ(MyDateTime::Now(), kWallTicks + 1234 * kTicksPerMs);
}

TEST_F(ClockTest, TheAdvanceIsThe32BitDifference) {
  struct Case {
    std::int32_t start;
    std::int32_t now;
    std::int64_t advanceMs;
  };
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const Case cases[] = {
      {kMax - 10, kMin + 9, 20},  // the counter wrapped: still 20 ms
      {-5, 5, 10},                // through zero
      {0, kMax, kMax},            // the largest advance
      {0, kMin, kMin},            // one more reads as far back
      {100, 40, -60},             // a counter behind its start reads backwards
  };
  for (const Case& c : cases) {
    counter = c.start;
    MyDateTime::Init();
    counter = c.now;
    EXPECT_EQ(MyDateTime::Now() - kWallTicks, c.advanceMs * kTicksPerMs) << c.start << " -> " << c.now;
  }
}

TEST_F(ClockTest, TheServerClocksSubtractTheOffset) {
  MyDateTime::Init();
  counter += 250;
  const std::int64_t now = kWallTicks + 250 * kTicksPerMs;
  EXPECT_EQ(TimeManager::GetCorrectDateTime(), now);
  EXPECT_EQ(TimeManager::GetCorrectLocalTime(), (now - MyDateTime::Before1970Ticks) / kTicksPerMs);
  // 2024-05-01 12:00:00.250 at UTC+8 is Unix 1714536000250.
  EXPECT_EQ(TimeManager::GetCorrectLocalTime(), 1714536000250);
  const std::int64_t year2000 =
      hotupdate::CalculateTools::ConvertToTicks("2000-01-01 00:00:00") * kTicksPerMs;
  EXPECT_EQ(TimeManager::GetTimeStamp(), (now - year2000) / kTicksPerMs);

  // The server is 1.5 ms and 3 ticks behind: the division truncates toward zero.
  TimeManager::LocalTimeSubServerTime = 15003;
  EXPECT_EQ(TimeManager::GetCorrectDateTime(), now - 15003);
  EXPECT_EQ(TimeManager::GetCorrectLocalTime(), 1714536000250 - 2);
  EXPECT_EQ(TimeManager::GetTimeStampByStr("2024-05-01 12:00:00"), (kWallTicks - 15003) / kTicksPerMs);
  // Ahead of the local clock.
  TimeManager::LocalTimeSubServerTime = -15003;
  EXPECT_EQ(TimeManager::GetCorrectLocalTime(), 1714536000250 + 1);
}

TEST_F(ClockTest, ATextThatIsNoDateGivesZeroWithAWarning) {
  engine::LogCapture capture;
  EXPECT_EQ(TimeManager::GetTimeStampByStr("tomorrow"), 0);
  EXPECT_THAT(capture.Texts(engine::LogLevel::Warning),
              testing::ElementsAre("TimeManager.GetTimeStampByStr: 'tomorrow' is not a date and time"));
}

TEST_F(ClockTest, ScriptsReadTheClocksAndSetTheOffset) {
  gameplay::BindTimeManager();
  script::LuaEnv env;
  env.Run("MyDateTime.Init()", "init");
  counter += 40;
  EXPECT_EQ(env.Evaluate<std::int64_t>("return MyDateTime.Now()"), kWallTicks + 40 * kTicksPerMs);
  EXPECT_EQ(env.Evaluate<std::int64_t>("return MyDateTime.StartTickCount"), 5000);
  EXPECT_EQ(env.Evaluate<std::int64_t>("return TimeManager.GetCorrectLocalTime()"), 1714536000040);
  env.Run("TimeManager.LocalTimeSubServerTime = 40 * 10000", "set");
  EXPECT_EQ(TimeManager::LocalTimeSubServerTime, 400000);
  EXPECT_EQ(env.Evaluate<std::int64_t>("return TimeManager.GetCorrectLocalTime()"), 1714536000000);
  EXPECT_EQ(env.Evaluate<std::int64_t>("return TimeManager.LocalTimeSubServerTime"), 400000);
  EXPECT_EQ(env.Evaluate<std::int64_t>("return TimeManager.GetTimeStampByStr('2024-05-01 12:00:00')"),
            (kWallTicks - 400000) / kTicksPerMs);
}

TEST(SystemClockTest, TheSystemSourcesAgreeWithTheWallClock) {
  MyDateTime::ResetClocks();
  MyDateTime::Init();
  // Within a second of the local wall clock as CalculateTools reads it.
  const std::int64_t seconds = hotupdate::CalculateTools::UnixSecondsNow();
  const std::int64_t local = (MyDateTime::Now() - MyDateTime::Before1970Ticks) / kTicksPerMs / 1000;
  EXPECT_LE(std::abs(local - seconds), 1);
}

}  // namespace
}  // namespace utiltest

#pragma once
// TimeManager: the server's clock as the client sees it, in milliseconds, from MyDateTime's counter
// clock corrected by LocalTimeSubServerTime (the local clock minus the server's, in calendar ticks).
// The client never writes the offset itself; scripts set it once they know the server's time. The
// movement storyboards run on GetCorrectLocalTime. Every division by 10000 truncates toward zero.

#include <cstdint>
#include <string_view>

namespace gameplay {

class TimeManager {
 public:
  // Calendar ticks, 0 at start.
  static inline std::int64_t LocalTimeSubServerTime = 0;

  // Server milliseconds since 2000-01-01 00:00:00.
  static std::int64_t GetTimeStamp();
  // Server milliseconds since 1970-01-01 08:00:00 (Unix milliseconds on a server kept at UTC+8).
  static std::int64_t GetCorrectLocalTime();
  // The server's date and time now, in calendar ticks.
  static std::int64_t GetCorrectDateTime();
  // Milliseconds since 0001-01-01 of the date and time `time` (CalculateTools::ConvertToTicks' forms,
  // to the millisecond), shifted by the offset. A text that is no date gives 0 with a warning line.
  static std::int64_t GetTimeStampByStr(std::string_view time);
};

// MyDateTime and TimeManager for scripts (time_manager_lua.cpp).
void BindTimeManager();

}  // namespace gameplay

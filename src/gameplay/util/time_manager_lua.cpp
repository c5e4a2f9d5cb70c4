#include "gameplay/util/my_date_time.h"
#include "gameplay/util/time_manager.h"
#include "script/class.h"

namespace gameplay {

// Both are static classes: scripts call MyDateTime.Now() and TimeManager.GetCorrectLocalTime(), and set
// TimeManager.LocalTimeSubServerTime once the server's time is known. Dates cross as calendar ticks.
// The counter's sources stay on the C++ side.
void BindTimeManager() {
  script::Class<MyDateTime>("MyDateTime")
      .Static("Init", &MyDateTime::Init)
      .Static("Now", &MyDateTime::Now)
      .StaticProperty("Before1970Ticks", [] { return MyDateTime::Before1970Ticks; })
      .StaticProperty("StartDateTime", &MyDateTime::StartDateTime)
      .StaticProperty("StartTickCount", &MyDateTime::StartTickCount);
  script::Class<TimeManager>("TimeManager")
      .Static("GetTimeStamp", &TimeManager::GetTimeStamp)
      .Static("GetCorrectLocalTime", &TimeManager::GetCorrectLocalTime)
      .Static("GetCorrectDateTime", &TimeManager::GetCorrectDateTime)
      .Static("GetTimeStampByStr", [](std::string time) { return TimeManager::GetTimeStampByStr(time); })
      .StaticProperty(
          "LocalTimeSubServerTime", [] { return TimeManager::LocalTimeSubServerTime; },
          [](std::int64_t ticks) { TimeManager::LocalTimeSubServerTime = ticks; });
}

}  // namespace gameplay

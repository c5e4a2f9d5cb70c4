/*
 * Derives the server's time from MyDateTime's running clock by taking off LocalTimeSubServerTime,
 * then counts it from the epoch each getter needs. MyDateTime::Init must have run, or the results
 * count from the zero date.
 */
#include "gameplay/util/time_manager.h"

#include "engine/log.h"
#include "gameplay/util/my_date_time.h"
#include "hotupdate/calculate_tools.h"

namespace gameplay {

namespace {

// With the local clock at 10:05 and the server's at 10:00, the offset is five minutes and the
// result 10:00.
std::int64_t ServerNowTicks() {
  return MyDateTime::Now() - TimeManager::LocalTimeSubServerTime;
}

}  // namespace

std::int64_t TimeManager::GetTimeStamp() {
  // ConvertToTicks returns milliseconds despite its name, hence the factor. The text is parsed on
  // the first call only.
  static const std::int64_t kYear2000Ticks =
      hotupdate::CalculateTools::ConvertToTicks("2000-01-01 00:00:00") * MyDateTime::kTicksPerMillisecond;
  return (ServerNowTicks() - kYear2000Ticks) / MyDateTime::kTicksPerMillisecond;
}

std::int64_t TimeManager::GetCorrectLocalTime() {
  return (ServerNowTicks() - MyDateTime::Before1970Ticks) / MyDateTime::kTicksPerMillisecond;
}

std::int64_t TimeManager::GetCorrectDateTime() {
  return ServerNowTicks();
}

std::int64_t TimeManager::GetTimeStampByStr(std::string_view time) {
  const std::int64_t ms = hotupdate::CalculateTools::ConvertToTicks(time);
  if (ms == 0) {
    engine::log::Warning("TimeManager.GetTimeStampByStr: '{}' is not a date and time", time);
    return 0;
  }
  return (ms * MyDateTime::kTicksPerMillisecond - LocalTimeSubServerTime) / MyDateTime::kTicksPerMillisecond;
}

}  // namespace gameplay

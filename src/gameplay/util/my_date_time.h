#pragma once
// MyDateTime: the local date and time now, read from the system's millisecond counter rather than the
// wall clock, so that setting the device's clock while the game runs does not make map figures jump or
// stall. Init takes the wall clock once; from then on Now is that instant plus the counter's advance.
//
// Dates are calendar ticks: 100-nanosecond intervals since 0001-01-01 00:00 of the local calendar
// (milliseconds are ticks / 10000, truncated). The counter is 32 bits wide and wraps, like the system
// counter it stands for; the advance is taken as the 32-bit signed difference, so it stays right across
// a wrap and reads backwards beyond 24.8 days of uptime past Init.
//
// Both sources can be replaced (tests, and tools that run the game on a stepped engine clock), so that
// nothing here needs a real wait. Main thread only.

#include <cstdint>
#include <functional>

namespace gameplay {

class MyDateTime {
 public:
  // Ticks of 1970-01-01 08:00:00.
  static constexpr std::int64_t Before1970Ticks = 621356256000000000;
  static constexpr std::int64_t kTicksPerMillisecond = 10000;

  // Where MyDateTime reads the time. An empty function means the system's own source. Setting them
  // starts afresh: the zero date until the next Init.
  struct Clocks {
    std::function<std::int32_t()> tickCount;      // milliseconds, counting from boot, wrapping
    std::function<std::int64_t()> localNowTicks;  // the local wall clock in calendar ticks
  };
  static void SetClocks(Clocks clocks);
  // Back to the system's sources (Init must be called again for a fresh start).
  static void ResetClocks() { SetClocks({}); }

  // StartDateTime = the local date and time now, StartTickCount = the counter now.
  static void Init();
  // Init, unless it has run since the clocks were last set. A walk can begin in the frame its map is
  // placed, before the map's start has called Init; without this its first time stamp would be read
  // from the zero date while every later one is read after Init, a jump of two thousand years.
  static void InitIfNeeded();
  // StartDateTime + (counter now - StartTickCount) milliseconds, the difference in 32-bit arithmetic.
  static std::int64_t Now();

  // The zero date (0) and 0 until Init.
  static std::int64_t StartDateTime();
  static std::int32_t StartTickCount();

  // The system's sources: the boot-time counter in milliseconds truncated to 32 bits, and the wall
  // clock in the device's time zone.
  static std::int32_t SystemTickCount();
  static std::int64_t SystemLocalNowTicks();
};

}  // namespace gameplay

/*
 * Keeps one process-wide State: the two time sources and the pair of readings that Init takes from
 * them. Now reads the counter alone and adds its advance to the stored date, so Init has to run
 * first for the result to be a real date.
 */
#include "gameplay/util/my_date_time.h"

#include <chrono>
#include <utility>

#include "hotupdate/calculate_tools.h"

namespace gameplay {

namespace {

struct State {
  MyDateTime::Clocks clocks;
  std::int64_t startDateTime = 0;
  std::int32_t startTickCount = 0;
  bool initialised = false;
};

// Built on the first call, so it is ready even if another file's static initialiser asks for the
// time.
State& Current() {
  static State state;
  return state;
}

std::int32_t TickCountNow() {
  const auto& source = Current().clocks.tickCount;
  return source ? source() : MyDateTime::SystemTickCount();
}

std::int64_t LocalNowTicks() {
  const auto& source = Current().clocks.localNowTicks;
  return source ? source() : MyDateTime::SystemLocalNowTicks();
}

}  // namespace

void MyDateTime::SetClocks(Clocks clocks) {
  // A fresh start, as in a new process: the zero date until Init.
  Current() = State{std::move(clocks)};
}

void MyDateTime::Init() {
  State& state = Current();
  state.startDateTime = LocalNowTicks();
  state.startTickCount = TickCountNow();
  state.initialised = true;
}

void MyDateTime::InitIfNeeded() {
  if (!Current().initialised) Init();
}

std::int64_t MyDateTime::Now() {
  const State& state = Current();
  // Unsigned subtraction wraps instead of overflowing; the cast back reads it as signed.
  const auto advance = static_cast<std::int32_t>(static_cast<std::uint32_t>(TickCountNow()) -
                                                 static_cast<std::uint32_t>(state.startTickCount));
  // With a start count of 2147483647 and a counter now at -2147483648, the advance is 1 ms, which
  // adds 10000 ticks.
  return state.startDateTime + static_cast<std::int64_t>(advance) * kTicksPerMillisecond;
}

std::int64_t MyDateTime::StartDateTime() {
  return Current().startDateTime;
}

std::int32_t MyDateTime::StartTickCount() {
  return Current().startTickCount;
}

std::int32_t MyDateTime::SystemTickCount() {
  timespec now{};
  // CLOCK_BOOTTIME goes on counting while the device is suspended, so Now stays level with real
  // time after a sleep.
  clock_gettime(CLOCK_BOOTTIME, &now);
  const auto ms =
      static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  // Keeps the low 32 bits: 2147483648 ms since boot reads as -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

std::int64_t MyDateTime::SystemLocalNowTicks() {
  return hotupdate::CalculateTools::LocalTicks(std::chrono::system_clock::now());
}

}  // namespace gameplay

#include "script/call_limit.h"

#include <atomic>
#include <cstdint>

#include "script/native.h"

namespace script {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds callTimeLimit = kDefaultCallTimeLimit;

// Lock-free, so that a signal handler may set it.
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// What the hook knows of the call in progress (main thread: hooks run where Lua runs).
struct Watch {
  std::uint64_t serial = ~std::uint64_t{0};  // the call the hook last saw
  Clock::time_point start;                   // when it first saw it
  std::uint64_t endedSerial = ~std::uint64_t{0};
  bool interrupted = false;  // why the ended call was ended
};
Watch watch;

void Check(lua_State* L, lua_Debug* ar) {
  const std::uint64_t serial = detail::callSerial;
  if (serial != watch.serial) {
    // A new call; after an ended one the hook may still be checking at every instruction.
    watch.serial = serial;
    watch.start = Clock::now();
    if (lua_gethookcount(L) != detail::kInstructionsPerCheck)
      lua_sethook(L, Check, LUA_MASKCOUNT, detail::kInstructionsPerCheck);
    return;
  }
  if (serial != watch.endedSerial) {
    const bool interrupted = interruptRequested.load(std::memory_order_relaxed);
    if (!interrupted && Clock::now() - watch.start < callTimeLimit) return;
    watch.endedSerial = serial;
    watch.interrupted = interrupted;
  }
  lua_sethook(L, Check, LUA_MASKCOUNT, 1);
  lua_getinfo(L, "Sl", ar);
  if (watch.interrupted) {
    lua_pushfstring(L, "%s:%d: script call interrupted: the client is stopping", ar->short_src,
                    ar->currentline);
  } else {
    // Whole seconds when the limit is (the setting is), milliseconds otherwise.
    const auto ms = static_cast<lua_Integer>(callTimeLimit.count());
    if (ms % 1000 == 0) {
      lua_pushfstring(L, "%s:%d: script call ran past its time limit of %I s", ar->short_src, ar->currentline,
                      ms / 1000);
    } else {
      lua_pushfstring(L, "%s:%d: script call ran past its time limit of %I ms", ar->short_src,
                      ar->currentline, ms);
    }
  }
  lua_error(L);
}

}  // namespace

void SetCallTimeLimit(std::chrono::milliseconds limit) {
  callTimeLimit = limit;
}

std::chrono::milliseconds CallTimeLimit() {
  return callTimeLimit;
}

void InterruptScripts() noexcept {
  interruptRequested.store(true, std::memory_order_relaxed);
}

void ClearScriptInterrupt() noexcept {
  interruptRequested.store(false, std::memory_order_relaxed);
}

namespace detail {

void InstallCallLimit(lua_State* L) {
  lua_sethook(L, Check, LUA_MASKCOUNT, kInstructionsPerCheck);
}

}  // namespace detail
}  // namespace script

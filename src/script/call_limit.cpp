#include "script/call_limit.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "script/native.h"

namespace script {
namespace {

using Clock = std::chrono::steady_clock;

// The limit in milliseconds; the watch thread reads it.
std::atomic<std::int64_t> callTimeLimitMs{kDefaultCallTimeLimit.count()};
// Lock-free, so that a signal handler may set it.
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The call the watch thread found past its limit (or running when a stop was asked for), by its serial.
std::atomic<std::uint64_t> endedSerial{0};

// The main states of the open environments: the signal handler arms their hooks. Written by the main
// thread only, read by the handler, which runs on the main thread too.
std::array<std::atomic<lua_State*>, 16> states{};

pthread_t mainThread;

// Ends the call in progress: Check, the hook, raises its error at every instruction until the call is over.
void Arm(int) {
  for (auto& slot : states)
    if (lua_State* L = slot.load(std::memory_order_relaxed))
      lua_sethook(L, detail::CheckCallLimit, LUA_MASKCOUNT, 1);
}

// The watch thread: looks at the call in progress a few times within the limit, and when one outlasts
// it (or a stop was asked for) names it in endedSerial and signals the main thread to arm the hooks. It
// reads and writes no Lua state itself: the main thread may be in the middle of changing one.
class Watch {
 public:
  Watch() : thread_([this] { Run(); }) {}
  ~Watch() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Wake() { wake_.notify_one(); }

 private:
  void Run() {
    std::uint64_t seen = 0;
    Clock::time_point since = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stop_) {
      const std::chrono::milliseconds limit(callTimeLimitMs.load(std::memory_order_relaxed));
      wake_.wait_for(lock,
                     std::clamp(limit / 8, std::chrono::milliseconds(5), std::chrono::milliseconds(100)));
      const std::uint64_t serial = detail::callSerial.load(std::memory_order_relaxed);
      const auto now = Clock::now();
      if (serial != seen) {
        seen = serial;
        since = now;
      }
      // An even count: no call runs, and the main thread is never disturbed while it idles.
      const bool running = serial % 2 == 1;
      if (!running || endedSerial.load(std::memory_order_relaxed) == serial) continue;
      if (interruptRequested.load(std::memory_order_relaxed) || now - since >= limit) {
        endedSerial.store(serial, std::memory_order_relaxed);
        pthread_kill(mainThread, ArmSignal());
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

Watch* watch = nullptr;

void StartWatch() {
  static std::once_flag once;
  std::call_once(once, [] {
    mainThread = pthread_self();
    struct sigaction action {};
    action.sa_handler = Arm;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(ArmSignal(), &action, nullptr);
    // Ended with the process; never joined from a static destructor that might run on another thread.
    watch = new Watch();
  });
}

bool IsMainState(lua_State* L) {
  const bool main = lua_pushthread(L) == 1;
  lua_pop(L, 1);
  return main;
}

}  // namespace

int ArmSignal() {
  return SIGRTMIN + 6;
}

void SetCallTimeLimit(std::chrono::milliseconds limit) {
  callTimeLimitMs.store(limit.count(), std::memory_order_relaxed);
  if (watch) watch->Wake();
}

std::chrono::milliseconds CallTimeLimit() {
  return std::chrono::milliseconds(callTimeLimitMs.load(std::memory_order_relaxed));
}

void InterruptScripts() noexcept {
  interruptRequested.store(true, std::memory_order_relaxed);
}

void ClearScriptInterrupt() noexcept {
  interruptRequested.store(false, std::memory_order_relaxed);
}

namespace detail {

void CheckCallLimit(lua_State* L, lua_Debug* ar) {
  // Script code that runs outside every call (a finalizer in the client's own collection step) is
  // never the ended call: the count is even there.
  const std::uint64_t serial = callSerial.load(std::memory_order_relaxed);
  if (serial % 2 == 0 || serial != endedSerial.load(std::memory_order_relaxed)) {
    // Armed for a call that is over: the main state goes back to running without a hook, a coroutine
    // to its periodic check.
    if (IsMainState(L)) {
      lua_sethook(L, nullptr, 0, 0);
    } else if (lua_gethookcount(L) != kInstructionsPerCheck) {
      lua_sethook(L, CheckCallLimit, LUA_MASKCOUNT, kInstructionsPerCheck);
    }
    return;
  }
  lua_sethook(L, CheckCallLimit, LUA_MASKCOUNT, 1);
  lua_getinfo(L, "Sl", ar);
  if (interruptRequested.load(std::memory_order_relaxed)) {
    lua_pushfstring(L, "%s:%d: script call interrupted: the client is stopping", ar->short_src,
                    ar->currentline);
  } else {
    // Whole seconds when the limit is (the setting is), milliseconds otherwise.
    const auto ms = static_cast<lua_Integer>(callTimeLimitMs.load(std::memory_order_relaxed));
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

void WatchState(lua_State* L) {
  StartWatch();
  for (auto& slot : states) {
    lua_State* empty = nullptr;
    if (slot.compare_exchange_strong(empty, L)) return;
  }
}

void UnwatchState(lua_State* L) {
  for (auto& slot : states) {
    lua_State* same = L;
    if (slot.compare_exchange_strong(same, nullptr)) return;
  }
}

void WatchCoroutine(lua_State* co) {
  lua_sethook(co, CheckCallLimit, LUA_MASKCOUNT, kInstructionsPerCheck);
}

}  // namespace detail
}  // namespace script

// What the time limit of script calls costs the scripts: a Lua loop run as a call from the client, in
// the client's environment (with the time limit's watch: the count of calls, and the hook that is set
// only on a call that outlasts its limit), against the same loop in a bare Lua state of the same library,
// measured in the same run (goal: at most 1.1x); and the same loop inside a coroutine, which carries a
// check every 10,000 instructions from its creation (script/call_limit.h), against the bare state.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <string>

#include "bench/support/ratio.h"
#include "engine/log.h"
#include "script/function.h"
#include "script/lua_env.h"

namespace {

// Arithmetic, a table and calls: what a game script's update does, 100,000 times over.
constexpr const char* kLoop = R"(
  return function()
    local t, sum = {}, 0
    for i = 1, 100000 do
      t[i % 64 + 1] = i
      sum = sum + (t[(i * 7) % 64 + 1] or 0) % 13
    end
    return sum
  end)";

void BM_LoopWithTheTimeLimit(benchmark::State& state) {
  engine::log::EnableConsole(false);
  script::LuaEnv env;
  auto loop = env.Evaluate<script::Function<lua_Integer()>>(kLoop);
  for (auto _ : state)
    benchmark::DoNotOptimize(loop());
}

void BM_LoopInACoroutine(benchmark::State& state) {
  engine::log::EnableConsole(false);
  script::LuaEnv env;
  auto loop = env.Evaluate<script::Function<lua_Integer()>>(
      std::string("local loop = (function() ") + kLoop +
      " end)()\nreturn function() return coroutine.wrap(loop)() end");
  for (auto _ : state)
    benchmark::DoNotOptimize(loop());
}

void BM_LoopInABareState(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_loadstring(L, kLoop);
  lua_call(L, 0, 1);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_pcall(L, 0, 1, 0) == LUA_OK) benchmark::DoNotOptimize(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  lua_close(L);
}

BENCHMARK(BM_LoopWithTheTimeLimit);
BENCHMARK(BM_LoopInACoroutine);
BENCHMARK(BM_LoopInABareState);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv, bench::Clock::kCpu,
      {
          bench::Ratio::Time("Lua loop under the time limit / in a bare state", "BM_LoopWithTheTimeLimit",
                             "BM_LoopInABareState", bench::Goal::AtMost(1.1)),
          bench::Ratio::Time("the loop in a coroutine / in a bare state", "BM_LoopInACoroutine",
                             "BM_LoopInABareState"),
      });
}

// The Lua host's per-frame cost and its message round trip, each against raw Lua C API calls measured
// in the same run:
//   - one engine frame of 1000 LuaBehaviours whose scripts define update (the engine's frame, the
//     protected run of the updates, the class-wide tick check), against what a host written on the raw
//     C API would do instead: one lua_pcall per frame of a C function that calls the same 1000 update
//     functions with lua_rawgeti + lua_call (goal: at most 1.15x);
//   - the same 1000 calls through the binding's Function handles alone, one protected call each, against
//     the raw loop that makes one lua_pcall per update, to tell the binding's share from the engine's;
//   - one SendLuaEventMsg from a script through LuaManager back to that script's gameEvent, against one
//     raw lua_pcall of an empty Lua function.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/register.h"
#include "engine/text_asset.h"
#include "framework/msg_center.h"
#include "framework/register.h"
#include "lua/lua_behaviour.h"
#include "lua/lua_interface.h"
#include "lua/register.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace {

constexpr int kBehaviours = 1000;

struct Scene {
  engine::Engine engine;
  std::vector<int> updateRefs;  // registry references of the 1000 update functions, for the raw loop
  std::vector<script::Function<void()>> updates;  // the same functions as the binding's handles
  int emptyRef = LUA_NOREF;
  script::Function<void()> roundTrip;

  Scene() {
    engine::RegisterComponents();
    framework::RegisterComponents();
    lua::RegisterComponents();
    engine::GameObject::Create("Bus")->AddComponent<framework::MsgCenter>();
    lua_State* L = script::MainEnv::Get().State();
    auto script =
        engine::TextAsset::Create("behaviour.lua.txt", "local n = 0 function update() n = n + 1 end");
    for (int i = 0; i < kBehaviours; ++i) {
      auto* object = engine::GameObject::Create("b" + std::to_string(i));
      object->SetActive(false);
      auto* behaviour = object->AddComponent<lua::LuaBehaviour>();
      behaviour->luaScript = script;
      object->SetActive(true);
      behaviour->scriptEnv.Push(L);
      lua_getfield(L, -1, "update");
      updateRefs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
      lua_pop(L, 1);
      updates.push_back(behaviour->scriptEnv.Get<script::Function<void()>>("update"));
    }
    luaL_loadstring(L, "return function() end");
    lua_call(L, 0, 1);
    emptyRef = luaL_ref(L, LUA_REGISTRYINDEX);

    auto* host = engine::GameObject::Create("Host");
    host->SetActive(false);
    auto* lua = host->AddComponent<lua::LuaInterface>();
    lua->luaScript = engine::TextAsset::Create("main.lua.txt", R"(
      received = 0
      function gameEvent(id, object, text) received = received + 1 end
      function roundTrip() self:SendLuaEventMsg(15002, 'x') end)");
    host->SetActive(true);
    roundTrip = lua->scriptEnv.Get<script::Function<void()>>("roundTrip");
    engine.Step();  // every Start has run
  }

  static Scene& Get() {
    static Scene* scene = [] {
      engine::log::EnableConsole(false);
      return new Scene();
    }();
    return *scene;
  }
};

void BM_FrameOf1000Behaviours(benchmark::State& state) {
  Scene& scene = Scene::Get();
  for (auto _ : state)
    scene.engine.Step();
}

// The raw host's frame: the updates run inside one protected call, as the engine runs them, so an error
// ends the frame's remaining calls instead of one script's.
int CallUpdates(lua_State* L) {
  const auto& refs = *static_cast<const std::vector<int>*>(lua_touserdata(L, 1));
  for (int ref : refs) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_call(L, 0, 0);
  }
  return 0;
}

void BM_RawFrameOf1000Updates(benchmark::State& state) {
  Scene& scene = Scene::Get();
  lua_State* L = script::MainEnv::Get().State();
  for (auto _ : state) {
    lua_pushcfunction(L, &CallUpdates);
    lua_pushlightuserdata(L, &scene.updateRefs);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) lua_pop(L, 1);
  }
}

void BM_RawCallsOf1000Updates(benchmark::State& state) {
  Scene& scene = Scene::Get();
  lua_State* L = script::MainEnv::Get().State();
  for (auto _ : state) {
    for (int ref : scene.updateRefs) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      if (lua_pcall(L, 0, 0, 0) != LUA_OK) lua_pop(L, 1);
    }
  }
}

// The binding's share of the frame: the same calls through Function handles, without the engine.
void BM_HandleCallsOf1000Updates(benchmark::State& state) {
  Scene& scene = Scene::Get();
  for (auto _ : state) {
    for (const auto& update : scene.updates)
      update();
  }
}

void BM_SendLuaEventMsgRoundTrip(benchmark::State& state) {
  Scene& scene = Scene::Get();
  for (auto _ : state)
    scene.roundTrip();
}

void BM_RawCallOfAnEmptyFunction(benchmark::State& state) {
  Scene& scene = Scene::Get();
  lua_State* L = script::MainEnv::Get().State();
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, scene.emptyRef);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) lua_pop(L, 1);
  }
}

BENCHMARK(BM_FrameOf1000Behaviours);
BENCHMARK(BM_RawFrameOf1000Updates);
BENCHMARK(BM_RawCallsOf1000Updates);
BENCHMARK(BM_HandleCallsOf1000Updates);
BENCHMARK(BM_SendLuaEventMsgRoundTrip);
BENCHMARK(BM_RawCallOfAnEmptyFunction);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv, bench::Clock::kCpu,
      {
          bench::Ratio::Time("frame of 1000 LuaBehaviours / raw frame of 1000 update calls",
                             "BM_FrameOf1000Behaviours", "BM_RawFrameOf1000Updates",
                             bench::Goal::AtMost(1.15)),
          bench::Ratio::Time("1000 handle calls / 1000 raw protected update calls",
                             "BM_HandleCallsOf1000Updates", "BM_RawCallsOf1000Updates"),
          bench::Ratio::Time("SendLuaEventMsg round trip / one raw call", "BM_SendLuaEventMsgRoundTrip",
                             "BM_RawCallOfAnEmptyFunction"),
      });
}

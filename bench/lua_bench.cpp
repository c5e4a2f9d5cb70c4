// The Lua host's per-frame cost and its message round trip, each against raw Lua C API calls measured
// in the same run:
//   - one engine frame of 1000 LuaBehaviours whose scripts define update (the engine's frame, the
//     handle calls with their message handler, the class-wide tick check), against a loop of
//     lua_rawgeti + lua_pcall over the same 1000 update functions (goal: at most 1.3x);
//   - the same 1000 calls through the binding's Function handles alone, to tell the binding's share
//     from the engine's;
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
BENCHMARK(BM_RawCallsOf1000Updates);
BENCHMARK(BM_HandleCallsOf1000Updates);
BENCHMARK(BM_SendLuaEventMsgRoundTrip);
BENCHMARK(BM_RawCallOfAnEmptyFunction);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv, bench::Clock::kCpu,
      {
          bench::Ratio::Time("frame of 1000 LuaBehaviours / 1000 raw update calls",
                             "BM_FrameOf1000Behaviours", "BM_RawCallsOf1000Updates",
                             bench::Goal::AtMost(1.3)),
          bench::Ratio::Time("  of which 1000 handle calls / 1000 raw update calls",
                             "BM_HandleCallsOf1000Updates", "BM_RawCallsOf1000Updates"),
          bench::Ratio::Time("SendLuaEventMsg round trip / one raw call", "BM_SendLuaEventMsgRoundTrip",
                             "BM_RawCallOfAnEmptyFunction"),
      });
}

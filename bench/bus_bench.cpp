// The bus against the direct calls it stands for: a send through the owning manager (one hop) and one
// that enters at another manager and goes through the router (three hops), each to 1 and to 10
// listeners, against the same listeners called through their virtual ProcessEvent in a plain loop.
// Prints the ratios at the end; the goal is a one-hop send at most 2x the direct calls.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "framework/component_bases.h"
#include "framework/msg_center.h"

namespace {

using framework::MsgBase;

constexpr std::uint16_t kId = 3005;

class Counter : public framework::UIBase {
 public:
  std::uint64_t count = 0;
  void ProcessEvent(MsgBase& msg) override {
    count += msg.msgID;
    benchmark::DoNotOptimize(count);
  }
};

// One engine with the bus up and two sets of listeners (1 and 10), built once for every benchmark.
struct Scene {
  engine::Engine engine;
  framework::UIBase* uiSender = nullptr;
  framework::LuaBase* luaSender = nullptr;
  std::map<int, std::vector<framework::MonoBase*>> listeners;  // by count, registered under kId + count

  Scene() {
    engine::GameObject::Create("Bus")->AddComponent<framework::MsgCenter>();
    auto* senders = engine::GameObject::Create("senders");
    uiSender = senders->AddComponent<framework::UIBase>();
    luaSender = senders->AddComponent<framework::LuaBase>();
    for (int count : {1, 10}) {
      for (int i = 0; i < count; ++i) {
        auto* counter = engine::GameObject::Create("listener")->AddComponent<Counter>();
        counter->msgIDs = {static_cast<std::uint16_t>(kId + count)};
        counter->RegistSelf(counter);
        listeners[count].push_back(counter);
      }
    }
  }

  static Scene& Get() {
    static Scene* scene = [] {
      engine::log::EnableConsole(false);
      return new Scene();
    }();
    return *scene;
  }
};

void BM_Direct(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<framework::MonoBase*>& listeners = Scene::Get().listeners[count];
  MsgBase msg(static_cast<std::uint16_t>(kId + count));
  for (auto _ : state) {
    for (framework::MonoBase* listener : listeners)
      listener->ProcessEvent(msg);
    benchmark::ClobberMemory();
  }
}

void BM_OneHop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Scene& scene = Scene::Get();
  MsgBase msg(static_cast<std::uint16_t>(kId + count));
  for (auto _ : state) {
    scene.uiSender->SendMsg(msg);  // UIManager owns the ID
    benchmark::ClobberMemory();
  }
}

void BM_ThreeHops(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Scene& scene = Scene::Get();
  MsgBase msg(static_cast<std::uint16_t>(kId + count));
  for (auto _ : state) {
    scene.luaSender->SendMsg(msg);  // LuaManager -> MsgCenter -> UIManager
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Direct)->Arg(1)->Arg(10);
BENCHMARK(BM_OneHop)->Arg(1)->Arg(10);
BENCHMARK(BM_ThreeHops)->Arg(1)->Arg(10);

}  // namespace

int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios;
  for (const std::string count : {"1", "10"}) {
    const std::string direct = "BM_Direct/" + count;
    ratios.push_back(bench::Ratio::Time("one hop / direct calls, " + count + " listener(s)",
                                        "BM_OneHop/" + count, direct, bench::Goal::AtMost(2)));
    ratios.push_back(bench::Ratio::Time("three hops / direct calls, " + count + " listener(s)",
                                        "BM_ThreeHops/" + count, direct));
  }
  return bench::RunWithRatios(argc, argv, bench::Clock::kCpu, ratios);
}

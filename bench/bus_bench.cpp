// The bus against the direct calls it stands for: a send through the owning manager (one hop) and one
// that enters at another manager and goes through the router (three hops), each to 1 and to 10
// listeners, against the same listeners called through their virtual ProcessEvent in a plain loop.
// Prints the ratios at the end; the goal is a one-hop send at most 2x the direct calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Keeps the fastest time per benchmark (per iteration, in the reported unit) for the ratios: the fastest
// repetition, or the median when only aggregates are reported.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      std::string name = run.run_name.str();
      double t = run.GetAdjustedCPUTime();
      auto it = best_.find(name);
      if (it == best_.end() || t < it->second) best_[name] = t;
    }
  }

  void PrintRatios() const {
    std::printf("\nratios against the direct calls (goal: one hop at most 2.00x)\n");
    for (const char* count : {"1", "10"}) {
      auto direct = best_.find(std::string("BM_Direct/") + count);
      if (direct == best_.end() || direct->second <= 0) continue;
      for (const char* bench : {"BM_OneHop", "BM_ThreeHops"}) {
        auto it = best_.find(std::string(bench) + "/" + count);
        if (it == best_.end()) continue;
        std::printf("  %-13s %2s listener(s): %.2fx\n", bench + 3, count, it->second / direct->second);
      }
    }
  }

 private:
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

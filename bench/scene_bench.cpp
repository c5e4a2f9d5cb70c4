// Scenes of many objects: the work of destroying n siblings in one frame, and of ending an engine that
// holds n roots, at n and at 4n objects in the same run. Linear work makes the second about four times
// the first (goal: at most 6x; a search of the list per object made it sixteen).
// Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/ratio.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace {

void BM_DestroySiblingsInOneFrame(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<engine::Engine>();
    auto* parent = engine::GameObject::Create("parent");
    std::vector<engine::GameObject*> children;
    children.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      children.push_back(engine::GameObject::Create("child", parent));
    state.ResumeTiming();
    for (auto* child : children)
      engine::Destroy(child);
    engine->Step();
    benchmark::DoNotOptimize(parent->ChildCount());
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
}

void BM_EndAnEngineWithRoots(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<engine::Engine>();
    for (std::size_t i = 0; i < count; ++i)
      engine::GameObject::Create("root");
    state.ResumeTiming();
    engine.reset();
  }
}

BENCHMARK(BM_DestroySiblingsInOneFrame)->Arg(25'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndAnEngineWithRoots)->Arg(40'000)->Arg(160'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::log::EnableConsole(false);
  return bench::RunWithRatios(
      argc, argv, bench::Clock::kReal,
      {bench::Ratio::Time("destroy 100,000 siblings / destroy 25,000", "BM_DestroySiblingsInOneFrame/100000",
                          "BM_DestroySiblingsInOneFrame/25000", bench::Goal::AtMost(6)),
       bench::Ratio::Time("end with 160,000 roots / end with 40,000", "BM_EndAnEngineWithRoots/160000",
                          "BM_EndAnEngineWithRoots/40000", bench::Goal::AtMost(6))});
}

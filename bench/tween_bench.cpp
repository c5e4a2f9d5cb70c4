// A frame of 1000 live tweens (image fades eased out along a sine) against a frame whose one service
// runs a plain loop doing the same arithmetic on the same images through raw pointers: the cost of the
// tween layer (each tween's check that nothing ended since it last looked, its delay and the end of its
// step, the ease chosen per tween). Goal: at most 2x.
// Prints the ratio at the end.
#include <benchmark/benchmark.h>
#include <tweeny/easing.h>

#include <memory>
#include <vector>

#include "bench/support/ratio.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "tween/targets.h"

namespace {

constexpr int kTweens = 1000;
// Seconds; each tween has its own, so that no step of the arithmetic is shared between tweens. None ends
// while the benchmark runs.
double Duration(std::size_t i) {
  return 1e6 + static_cast<double>(i);
}
constexpr double kFrame = 1.0 / 40.0;

std::vector<engine::Image*> MakeImages(int count) {
  std::vector<engine::Image*> images;
  images.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    images.push_back(engine::GameObject::Create("image")->AddComponent<engine::Image>());
  return images;
}

void BM_FrameOfTweens(benchmark::State& state) {
  engine::Engine engine;
  auto images = MakeImages(kTweens);
  for (std::size_t i = 0; i < images.size(); ++i)
    tween::FadeTo(images[i], 0.0f, Duration(i)).SetEase(tween::Ease::OutSine);
  engine.Step(kFrame);  // every tween has begun
  for (auto _ : state)
    engine.Step(kFrame);
  if (tween::ActiveCount() != kTweens) state.SkipWithError("a tween ended early");
}

void BM_FrameOfPlainLoop(benchmark::State& state) {
  engine::Engine engine;
  struct Fade {
    engine::Image* image;
    double start, duration;
    float from, to;
  };
  std::vector<Fade> fades;
  auto images = MakeImages(kTweens);
  for (std::size_t i = 0; i < images.size(); ++i)
    fades.push_back({images[i], engine.Time(), Duration(i), images[i]->color.a, 0.0f});
  engine.AddFrameService([&] {
    const double now = engine.Time();
    for (const Fade& fade : fades) {
      const float progress = static_cast<float>((now - fade.start) / fade.duration);
      fade.image->color.a = tweeny::easing::sinusoidalOut.run(progress, fade.from, fade.to);
    }
  });
  engine.Step(kFrame);
  for (auto _ : state)
    engine.Step(kFrame);
  benchmark::DoNotOptimize(fades.front().image->color.a);
}

BENCHMARK(BM_FrameOfTweens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOfPlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  engine::log::EnableConsole(false);
  return bench::RunWithRatios(
      argc, argv, bench::Clock::kCpu,
      {bench::Ratio::Time("frame of 1000 tweens / frame of a plain interpolation loop", "BM_FrameOfTweens",
                          "BM_FrameOfPlainLoop", bench::Goal::AtMost(2))});
}

// One frame of 1000 figures walking at once (StoryBoard.RunStoryBoards over 1000 LuaFighters on a map,
// the partial step of every walk: target, distance, direction, the figure's position written back)
// against a plain loop doing the same arithmetic on the same objects' transforms through raw pointers:
// the cost of the walk layer (the pass over a copy of the table, handles resolved, the figure's members).
// The figures are map figures the view does not follow (no TargetPos marker above them), as every
// figure but the player's is. Goal: at most 2x. Prints the ratio at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/register.h"
#include "engine/text_asset.h"
#include "gameplay/movement/lua_fighter.h"
#include "gameplay/movement/map_walks.h"
#include "gameplay/movement/register.h"
#include "gameplay/movement/story_board.h"
#include "gameplay/util/my_date_time.h"
#include "script/main_env.h"

namespace {

using gameplay::StoryBoard;
using gameplay::Entity::LuaFighter;

constexpr int kFigures = 1000;
constexpr int kFrameMs = 25;
constexpr float kSize = 10;
// Far enough that no walk ends while the benchmark runs (25 units a frame).
const std::string kFarPath = "|1_1|9000000_1";

// The movement clock, advanced by hand: one frame is 25 ms.
std::int32_t counter = 0;

struct Map {
  engine::Engine engine;
  engine::GameObject* mapObject = nullptr;
  gameplay::MapTool* tool = nullptr;
  std::vector<LuaFighter*> figures;

  Map() {
    engine::RegisterComponents();
    gameplay::RegisterMovementComponents();
    script::MainEnv::Get();
    gameplay::MyDateTime::SetClocks(
        {[] { return counter; }, [] { return gameplay::MyDateTime::Before1970Ticks; }});
    gameplay::MyDateTime::Init();
    mapObject = engine::GameObject::Create("Map");
    tool = mapObject->AddComponent<gameplay::MapTool>();
    tool->Init(engine::GameObject::Create("Origin", mapObject), 64, 64);
    for (int i = 0; i < kFigures; ++i) {
      engine::GameObject* object = engine::GameObject::Create("Figure" + std::to_string(i));
      object->SetActive(false);
      auto* figure = object->AddComponent<LuaFighter>();
      figure->luaScript = engine::TextAsset::Create("figure.lua.txt", "");
      object->GetTransform().SetLocalPosition({static_cast<float>(i % 40), static_cast<float>(i / 40), 0});
      object->SetActive(true);
      figures.push_back(figure);
    }
  }
  ~Map() {
    StoryBoard::RemoveAll();
    gameplay::MyDateTime::ResetClocks();
  }
};

void BM_FrameOfStoryBoards(benchmark::State& state) {
  Map map;
  for (LuaFighter* figure : map.figures)
    gameplay::StartStoryBoard(*map.tool, map.mapObject, figure->GetGameObject(), kFarPath, 1, kSize);
  for (auto _ : state) {
    counter += kFrameMs;
    StoryBoard::RunStoryBoards();
  }
  if (StoryBoard::Count() != kFigures) state.SkipWithError("a walk ended early");
  benchmark::DoNotOptimize(map.figures.front()->cx);
}

// The same step, written out: each point keeps its own walk's numbers next to its object.
void BM_FrameOfPlainLoop(benchmark::State& state) {
  Map map;
  struct Walk {
    engine::Transform* transform;
    double currentX, currentY, lastX, lastY;
    std::int32_t targetX, targetY;
    std::int64_t lastRunTicks;
    double speedPerSec, moveSpeed;
    float speed, size;
  };
  std::vector<Walk> walks;
  for (LuaFighter* figure : map.figures) {
    engine::Transform& transform = figure->GetGameObject()->GetTransform();
    const glm::vec3 p = transform.LocalPosition();
    const double x = p.x * kSize, y = p.y * kSize;
    const float px = static_cast<float>(9000000 - 1) * kSize, py = static_cast<float>(64 - 1) * kSize;
    walks.push_back({&transform, x, y, x, y, static_cast<std::int32_t>(kSize * px + kSize * 0.5f),
                     static_cast<std::int32_t>(kSize * py + kSize * 0.5f), counter, kSize * 5.0, 20, 1,
                     kSize});
  }
  for (auto _ : state) {
    counter += kFrameMs;
    const std::int64_t now = counter;
    for (Walk& w : walks) {
      const auto elapsed = static_cast<std::int32_t>(now - w.lastRunTicks);
      w.lastRunTicks = now;
      const double toMove = elapsed / 1000.0 * w.speedPerSec * w.moveSpeed;
      const double dx = w.targetX - w.lastX, dy = w.targetY - w.lastY;
      const double dist = std::sqrt(dx * dx + dy * dy);
      const double step = std::min(dist, toMove) * w.speed;
      const double a = std::atan2(dy, dx);
      w.currentX += step * std::cos(a);
      w.currentY += step * std::sin(a);
      w.lastX = w.currentX;
      w.lastY = w.currentY;
      const glm::vec3 p = w.transform->LocalPosition();
      w.transform->SetLocalPosition(
          {static_cast<float>(w.currentX) / w.size, static_cast<float>(w.currentY) / w.size, p.z});
    }
  }
  benchmark::DoNotOptimize(walks.front().currentX);
}

BENCHMARK(BM_FrameOfStoryBoards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOfPlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  engine::log::EnableConsole(false);
  return bench::RunWithRatios(
      argc, argv, bench::Clock::kCpu,
      {bench::Ratio::Time("frame of 1000 walking figures / frame of a plain stepping loop",
                          "BM_FrameOfStoryBoards", "BM_FrameOfPlainLoop", bench::Goal::AtMost(2))});
}

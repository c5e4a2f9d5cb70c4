// Drawing a phone's screen, 1080 × 2400 pixels (2.6 million a frame, 10 MB), against copying that frame
// buffer once with memcpy: the memory's own limit for a pass over every pixel, and the least any way of
// drawing a full frame costs. Goal: the demo's map screen costs at most four copies a frame.
//
// The scene is the demo's own: its start scene's canvas (title and status lines), the map screen and the
// window built from their templates, the map's picture and the window's frame drawn from the content's
// map files as the build draws them, the player figure on the path's end, and a full-screen
// half-transparent layer over the map (the dimmer a window opens over a screen; one such layer alone
// cost 27 ms before the canvas blended in rows). The demo's 640 × 360 design is scaled to the phone's
// width, as a phone build shows it. Beside the frame, the pixel paths one at a time against the same
// copy: that layer alone, the map's picture stretched over the whole screen, and a screen of text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/ratio.h"
#include "engine/engine.h"
#include "engine/file_io.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/register.h"
#include "engine/scene.h"
#include "engine/sorting_group.h"
#include "engine/text.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "gameplay/movement/lua_fighter.h"
#include "gameplay/movement/register.h"
#include "gameplay/pathfinding/map_tool.h"
#include "gameplay/pathfinding/path_tool.h"
#include "gameplay/pathfinding/register.h"
#include "render/canvas.h"
#include "render/drawers.h"
#include "render/font.h"
#include "render/movement/figure_drawer.h"
#include "render/pathfinding/map_drawer.h"
#include "render/pathfinding/path_picture.h"
#include "render/png.h"
#include "render/scene_renderer.h"

namespace {

constexpr int kWidth = 1080, kHeight = 2400;
const std::string kContent = CLIENT_SOURCE_DIR "/content/demo";

std::string Read(const std::string& path) {
  std::string error;
  auto text = engine::ReadFileBounded(path, 1 << 24, error);
  if (!text) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    std::exit(1);
  }
  return *text;
}

// A content map file drawn as the build draws it (`client path MAP --render`), as a texture.
std::shared_ptr<engine::Texture> MapPicture(const std::string& mapFile, const std::string& queries) {
  std::istringstream in(Read(mapFile));
  std::vector<std::string> errors;
  const auto map = gameplay::pathtool::ReadMap(in, mapFile, errors);
  std::vector<gameplay::pathtool::AnsweredPath> paths;
  std::istringstream lines(queries);
  for (std::string line; std::getline(lines, line);) {
    std::string error;
    if (const auto q = gameplay::pathtool::ParseQuery(line, error))
      paths.push_back({*q, map->grid.FindFastPath(q->startX, q->startY, q->endX, q->endY)});
  }
  const render::Canvas picture = render::DrawPathPicture(*map, paths);
  return engine::Texture::Create(mapFile, picture.Width(), picture.Height(), picture.Pixels());
}

// The demo's screen during its map step, its window open over a dimmed map.
class DemoScreen {
 public:
  DemoScreen() {
    engine::RegisterComponents();
    gameplay::RegisterPathfindingComponents();
    gameplay::RegisterMovementComponents();
    engine::SceneLoadOptions options;
    // The scripts are not run here: every script a template names is one that does nothing.
    options.textAssets = [](std::string_view name) {
      return engine::TextAsset::Create(std::string(name), "-- drawn, not run");
    };
    engine::LoadSceneText(Read(kContent + "/start.scene.json"), options);
    engine::GameObject* canvas = engine::GameObject::Find("Canvas");
    // The design's 640 × 360 stage, scaled to the phone's width in the middle of the screen.
    engine::GameObject* stage = engine::GameObject::Create("Stage", canvas);
    stage->AddComponent<engine::RectTransform>()->sizeDelta = {640, 360};
    stage->GetTransform().SetLocalScale({kWidth / 640.0f, kWidth / 640.0f, 1});
    for (const char* name : {"Title", "Status"})
      canvas->FindChild(name)->SetParent(stage);
    canvas->FindChild("Stage/Title")->GetComponent<engine::Text>()->text = "Vellandor";
    canvas->FindChild("Stage/Status")->GetComponent<engine::Text>()->text = "13/15 map";

    engine::GameObject* screen = engine::InstantiateTemplate(
        nlohmann::json::parse(Read(kContent + "/ui/map/MapScreen.template.json")), stage, options);
    std::istringstream field(Read(kContent + "/config/FieldMap.txt"));
    std::vector<std::string> errors;
    const auto map = gameplay::pathtool::ReadMap(field, "FieldMap.txt", errors);
    auto* tool = screen->GetComponent<gameplay::MapTool>();
    engine::GameObject* origin = screen->FindChild("Origin");
    tool->Init(origin, map->width, map->height);
    for (int y = 0; y < map->height; ++y)
      for (int x = 0; x < map->width; ++x)
        tool->UpdateMap(x, y, map->grid.fixedObstruction(x, y));
    screen->FindChild("Picture")->GetComponent<engine::Image>()->SetTexture(
        MapPicture(kContent + "/config/FieldMap.txt", Read(kContent + "/art/FieldMap.queries.txt")));
    engine::GameObject* player = origin->FindChild("Player");
    player->GetComponent<gameplay::Entity::LuaFighter>()->SetSize(16);
    player->GetTransform().SetLocalPosition({(13 - 1) * 16 + 0.5f, (8 - 5) * 16 + 0.5f, 0});

    engine::GameObject* window = engine::InstantiateTemplate(
        nlohmann::json::parse(Read(kContent + "/ui/window/DemoWindow.template.json")), stage, options);
    window->AddComponent<engine::SortingGroup>()->sortingOrder = 1;  // over the dimmer
    engine::GameObject* dim = engine::GameObject::Create("Dim", canvas);
    auto* cover = dim->AddComponent<engine::RectTransform>();
    cover->anchorMin = {0, 0};
    cover->anchorMax = {1, 1};
    cover->sizeDelta = {0, 0};
    dim->AddComponent<engine::Image>()->color = {0, 0, 0, 0.5f};
    window->SetActive(true);
    window->FindChild("Frame")->GetComponent<engine::Image>()->SetTexture(
        MapPicture(kContent + "/art/WindowFrame.map.txt", ""));
    window->FindChild("Title")->GetComponent<engine::Text>()->text = "Path found";
    window->FindChild("Value")->GetComponent<engine::Text>()->text = "120";
    engine_.Step(0.025);

    drawers_ = render::Drawers::Standard();
    render::AddMapDrawer(drawers_);
    render::AddFigureDrawer(drawers_);
    font_ = render::Font::Load(render::Font::kDefaultPath);
  }

  void Draw(render::Canvas& canvas) {
    canvas.Clear({0, 0, 0, 1});
    render::DrawScene(engine_.Roots(), drawers_, font_.get(), canvas);
  }

 private:
  engine::Engine engine_;
  render::Drawers drawers_;
  std::unique_ptr<render::Font> font_;
};

void BM_CopyFrameBuffer(benchmark::State& state) {
  std::vector<std::uint8_t> from(std::size_t{kWidth} * kHeight * 4, 7), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

void BM_DrawDemoMapScreen(benchmark::State& state) {
  static DemoScreen screen;
  render::Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    screen.Draw(canvas);
    benchmark::DoNotOptimize(canvas.Pixels().data());
  }
}

void BM_HalfTransparentLayer(benchmark::State& state) {
  render::Canvas canvas(kWidth, kHeight, {0.2f, 0.3f, 0.4f, 1});
  for (auto _ : state) {
    canvas.FillRect({0, 0, kWidth, kHeight}, {0.9f, 0.1f, 0.1f, 0.5f});
    benchmark::DoNotOptimize(canvas.Pixels().data());
  }
}

void BM_FullScreenImage(benchmark::State& state) {
  const auto texture =
      MapPicture(kContent + "/config/FieldMap.txt", Read(kContent + "/art/FieldMap.queries.txt"));
  render::Canvas canvas(kWidth, kHeight);
  const engine::SpriteRect whole{0, 0, static_cast<float>(texture->Width()),
                                 static_cast<float>(texture->Height())};
  for (auto _ : state) {
    canvas.DrawTexture({0, 0, kWidth, kHeight}, *texture, whole, {1, 1, 1, 1});
    benchmark::DoNotOptimize(canvas.Pixels().data());
  }
}

void BM_ScreenOfText(benchmark::State& state) {
  static const auto font = render::Font::Load(render::Font::kDefaultPath);
  std::string page;
  for (int line = 0; line < 100; ++line)
    page += "The fields of Vellandor: the path found, 120 steps, AV To Wa. \n";
  render::Canvas canvas(kWidth, kHeight);
  for (auto _ : state) {
    font->DrawText(canvas, {0, 0, kWidth, kHeight}, page, 22, {1, 1, 1, 0.9f});
    benchmark::DoNotOptimize(canvas.Pixels().data());
  }
}

BENCHMARK(BM_CopyFrameBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawDemoMapScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfTransparentLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenOfText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::log::EnableConsole(false);
  // --picture=FILE: the frame the benchmark draws, as a PNG to look at, before it measures.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("--picture=")) continue;
    render::Canvas canvas(kWidth, kHeight);
    DemoScreen().Draw(canvas);
    if (!render::WritePng(std::string(arg.substr(10)), canvas)) return 1;
    std::copy(argv + i + 1, argv + argc, argv + i);
    --argc;
    break;
  }
  return bench::RunWithRatios(
      argc, argv, bench::Clock::kCpu,
      {bench::Ratio::Time("demo map screen at 1080x2400 / one memcpy of its frame buffer",
                          "BM_DrawDemoMapScreen", "BM_CopyFrameBuffer", bench::Goal::AtMost(4)),
       bench::Ratio::Time("full-screen half-transparent layer / memcpy", "BM_HalfTransparentLayer",
                          "BM_CopyFrameBuffer"),
       bench::Ratio::Time("full-screen image / memcpy", "BM_FullScreenImage", "BM_CopyFrameBuffer"),
       bench::Ratio::Time("screen of text / memcpy", "BM_ScreenOfText", "BM_CopyFrameBuffer")});
}

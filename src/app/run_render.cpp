#include "app/run_render.h"

#include <charconv>
#include <string_view>

#include "engine/log.h"
#include "render/movement/figure_drawer.h"
#include "render/pathfinding/map_drawer.h"

namespace app {
bool ParseSize(std::string_view text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  const auto whole = [](std::string_view part, int& value) {
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    return error == std::errc{} && end == part.data() + part.size() && !part.empty();
  };
  return whole(text.substr(0, x), width) && whole(text.substr(x + 1), height);
}

render::Drawers GameDrawers() {
  render::Drawers drawers = render::Drawers::Standard();
  render::AddMapDrawer(drawers);
  render::AddFigureDrawer(drawers);
  return drawers;
}

void AddRenderOptions(CLI::App& command, RenderArgs& args) {
  command.add_option("--render", args.folder,
                     "Draw the scene as a player sees it to DIR/frame_NNNNNN.png (see docs/render.md)");
  command.add_option("--render-every", args.every, "With --render: a picture every N frames, and the last")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  command.add_option("--render-size", args.size, "With --render: the picture's WIDTHxHEIGHT in pixels")
      ->capture_default_str();
  command.add_option("--render-font", args.font, "With --render: the TrueType font of texts")
      ->capture_default_str();
}

bool StartRendering(const RenderArgs& args, engine::Engine& engine,
                    std::unique_ptr<render::FrameRecorder>& recorder) {
  if (args.folder.empty()) return true;
  render::RecordOptions options;
  if (!ParseSize(args.size, options.width, options.height)) {
    engine::log::Error("--render-size {}: WIDTHxHEIGHT expected, e.g. 960x540", args.size);
    return false;
  }
  options.folder = args.folder;
  options.every = args.every;
  options.font = args.font;
  recorder = render::FrameRecorder::Start(options, GameDrawers(), engine);
  return recorder != nullptr;
}

}  // namespace app

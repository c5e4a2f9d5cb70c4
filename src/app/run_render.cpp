/*
 * Turns the picture options of a run into a running frame recorder. AddRenderOptions binds them to
 * a RenderArgs, CheckRenderOptions refuses bad values after parsing, and StartRendering then hands
 * them to the recorder with the drawers from GameDrawers. An empty folder means no pictures: both
 * later steps then succeed without doing anything.
 */
#include "app/run_render.h"

#include <charconv>
#include <string_view>

#include "app/command.h"
#include "engine/log.h"
#include "render/canvas.h"
#include "render/movement/figure_drawer.h"
#include "render/pathfinding/map_drawer.h"

namespace app {

// Splits at the first 'x', and each side must be a whole number to its last character: "960x540"
// gives 960 and 540, while "960x", "960 x540" and "1x2x3" fail. Zero and negative numbers parse,
// so the caller checks the range. On failure `width` may already have been written.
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

// The options keep references into `args`, which must therefore outlive the parsing of the command
// line.
void AddRenderOptions(CLI::App& command, RenderArgs& args) {
  command.add_option("--render", args.folder,
                     "Draw the scene as a player sees it to DIR/frame_NNNNNN.png (see docs/render.md)");
  command.add_option("--render-every", args.every, "With --render: a picture every N frames, and the last")
      ->check(WholeRange(1, 1000000000))
      ->capture_default_str();
  command.add_option("--render-size", args.size, "With --render: the picture's WIDTHxHEIGHT in pixels")
      ->capture_default_str();
  command.add_option("--render-font", args.font, "With --render: the TrueType font of texts")
      ->capture_default_str();
}

bool CheckRenderOptions(const RenderArgs& args) {
  // Without --render the size and font are not looked at, so a bad value there does not stop the
  // run.
  if (args.folder.empty()) return true;
  int width = 0, height = 0;
  if (!ParseSize(args.size, width, height)) {
    engine::log::Error("--render-size {}: WIDTHxHEIGHT expected, e.g. 960x540", args.size);
    return false;
  }
  if (width < 1 || height < 1 || width > render::Canvas::kMaxSide || height > render::Canvas::kMaxSide) {
    engine::log::Error("--render-size {} is out of range; allowed: 1 to {} pixels a side", args.size,
                       render::Canvas::kMaxSide);
    return false;
  }
  // The font is loaded here just to see that it can be; StartRendering passes on its path, not
  // this object.
  return render::Font::Load(args.font) != nullptr;  // logs what is wrong with it
}

bool StartRendering(const RenderArgs& args, engine::Engine& engine,
                    std::unique_ptr<render::FrameRecorder>& recorder) {
  if (args.folder.empty()) return true;
  render::RecordOptions options;
  ParseSize(args.size, options.width, options.height);  // CheckRenderOptions refused what does not parse
  options.folder = args.folder;
  options.every = args.every;
  options.font = args.font;
  recorder = render::FrameRecorder::Start(options, GameDrawers(), engine);
  // True does not imply a recorder: without --render the function has returned above and left
  // `recorder` as it was.
  return recorder != nullptr;
}

}  // namespace app

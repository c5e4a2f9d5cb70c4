// `path`: answers path requests over a text map the way MapTool does, and can draw what it found, so that
// level designers can see paths instead of reading them (docs/path.md); with --walk, a figure walks one
// path frame by frame (docs/movement.md).
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/command.h"
#include "engine/file_io.h"
#include "gameplay/movement/walk_tool.h"
#include "gameplay/pathfinding/path_tool.h"
#include "render/pathfinding/path_picture.h"

namespace app {
namespace {

// Offers two modes over one map file: answering path queries from standard input, or walking a
// figure along a single path. MakePath binds the options to one shared PathArgs and returns a
// runner that reads those values when it is called. The runner loads the map whole, wraps it in a
// stream and passes it to RunWalkTool when a walk query was given, otherwise to RunPathTool. The
// chosen tool's return value becomes the runner's.
struct PathArgs {
  std::string mapFile;
  std::string renderFile;
  std::string walk;
  gameplay::walktool::WalkOptions walkOptions;
};

CommandRunner MakePath(CLI::App& command) {
  // The options write through references into this object after this function has returned, so it
  // lives on the heap and the returned lambda shares its ownership.
  auto args = std::make_shared<PathArgs>();
  command
      .add_option("MAPFILE", args->mapFile, "Text map: a line \"W H\", then H rows of W cells, '.' or '#'")
      ->required();
  command.add_option("--render", args->renderFile, "Also write a PNG of the map with every answered path")
      ->option_text("OUT.png");
  command
      .add_option("--walk", args->walk,
                  "Walk a figure along the path of one query instead of reading queries: it prints the "
                  "path, then \"frame N T X Y\" after every frame and each cell the figure reaches")
      ->option_text("\"plain|fast SX SY EX EY\"");
  // The defaults shown in the help for this and the other walk options are the initial values
  // WalkOptions holds at this point.
  command.add_option("--size", args->walkOptions.size, "Walk: the cell size (StartStoryBoard's size)")
      ->capture_default_str();
  command.add_option("--speed", args->walkOptions.speed, "Walk: StartStoryBoard's speed factor")
      ->capture_default_str();
  command.add_option("--move-speed", args->walkOptions.moveSpeed, "Walk: the figure's MoveSpeed")
      ->capture_default_str();
  command.add_option("--fps", args->walkOptions.framesPerSecond, "Walk: frames per second")
      ->check(NumberRange(1, 1000))
      ->capture_default_str();
  command.add_option("--max-frames", args->walkOptions.maxFrames, "Walk: give up after this many frames")
      ->check(WholeRange(1, 100000000))
      ->capture_default_str();
  command.footer(
      "Queries come on standard input, one a line: \"plain SX SY EX EY\" (MapTool.FindPath) or \"fast SX SY "
      "EX "
      "EY\" (MapTool.FindFastPath). Each answer is one line with the path text, or an empty line when there "
      "is "
      "no path. Errors go to standard error, naming the line.");
  return [args] {
    // The largest map (4096 rows of 4096 cells, CR LF line ends) fits well within the bound.
    constexpr std::uint64_t kMaxMapFileBytes = std::uint64_t{64} << 20;
    std::string error;
    // A full map of 4096 rows at 4098 bytes each is 16,785,408 bytes, against a bound of
    // 67,108,864.
    auto text = engine::ReadFileBounded(args->mapFile, kMaxMapFileBytes, error);
    if (!text) {
      std::cerr << "path: " << args->mapFile << " " << error << "\n";
      return 1;
    }
    // Moving avoids a second copy of the map text; *text must not be read after this.
    std::istringstream map(std::move(*text));
    // An empty --walk counts as not given, and the other walk options then have no effect.
    if (!args->walk.empty()) {
      // Filled in on a copy, so the parsed arguments stay as they were.
      gameplay::walktool::WalkOptions options = args->walkOptions;
      options.mapName = args->mapFile;
      options.query = args->walk;
      options.renderFile = args->renderFile;
      options.writePicture = render::WriteWalkPicture;
      return gameplay::walktool::RunWalkTool(map, std::cout, std::cerr, options);
    }
    return gameplay::pathtool::RunPathTool(
        map, std::cin, std::cout, std::cerr,
        gameplay::pathtool::PathToolOptions{args->mapFile, args->renderFile, render::WritePathPicture});
  };
}

// Constructed during static initialisation, before main runs.
const CommandRegistration registration{"path", "Find paths on a text map and draw them", MakePath};

}  // namespace
}  // namespace app

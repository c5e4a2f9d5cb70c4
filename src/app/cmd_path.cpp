// `path`: answers path requests over a text map the way MapTool does, and can draw what it found, so that
// level designers can see paths instead of reading them (docs/path.md).
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/command.h"
#include "engine/file_io.h"
#include "gameplay/pathfinding/path_tool.h"

namespace app {
namespace {

struct PathArgs {
  std::string mapFile;
  std::string renderFile;
};

CommandRunner MakePath(CLI::App& command) {
  auto args = std::make_shared<PathArgs>();
  command
      .add_option("MAPFILE", args->mapFile, "Text map: a line \"W H\", then H rows of W cells, '.' or '#'")
      ->required();
  command.add_option("--render", args->renderFile, "Also write a PNG of the map with every answered path")
      ->option_text("OUT.png");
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
    auto text = engine::ReadFileBounded(args->mapFile, kMaxMapFileBytes, error);
    if (!text) {
      std::cerr << "path: " << error << "\n";
      return 1;
    }
    std::istringstream map(std::move(*text));
    return gameplay::pathtool::RunPathTool(
        map, std::cin, std::cout, std::cerr,
        gameplay::pathtool::PathToolOptions{args->mapFile, args->renderFile});
  };
}

const CommandRegistration registration{"path", "Find paths on a text map and draw them", MakePath};

}  // namespace
}  // namespace app

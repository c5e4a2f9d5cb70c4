// `path`: answers path requests over a text map the way MapTool does, and can draw what it found, so that
// level designers can see paths instead of reading them (docs/path.md).
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/command.h"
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
    std::ifstream map(args->mapFile, std::ios::binary);
    if (!map) {
      std::cerr << "path: cannot read " << args->mapFile << "\n";
      return 1;
    }
    return gameplay::pathtool::RunPathTool(
        map, std::cin, std::cout, std::cerr,
        gameplay::pathtool::PathToolOptions{args->mapFile, args->renderFile});
  };
}

const CommandRegistration registration{"path", "Find paths on a text map and draw them", MakePath};

}  // namespace
}  // namespace app

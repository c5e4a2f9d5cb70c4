// `nodegraph`: converts a node editor canvas into the per-phase JSON file the scripts load, the way the
// editor's export does, so that authors can convert and check a canvas outside the editor
// (docs/nodegraph.md).
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/command.h"
#include "gameplay/nodegraph/xml_parse.h"
#include "platform/data_folder.h"

namespace app {
namespace {

struct NodeGraphArgs {
  std::string canvasFile;
  std::string outDir;
};

int ConvertCanvas(const NodeGraphArgs& args) {
  namespace nodegraph = gameplay::nodegraph;
  nodegraph::XmlParse parse(args.outDir.empty() ? nodegraph::NodesFolder(platform::DefaultDataFolder())
                                                : std::filesystem::path(args.outDir));
  try {
    const std::filesystem::path written = parse.ParseXmlConf(args.canvasFile);
    std::cout << "nodegraph: wrote " << written.string() << "\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "nodegraph: " << error.what() << "\n";
    return 1;
  }
}

CommandRunner MakeNodeGraph(CLI::App& command) {
  auto args = std::make_shared<NodeGraphArgs>();
  command.add_option("CANVAS", args->canvasFile, "Canvas saved by the node editor (XML)")->required();
  command
      .add_option("--out", args->outDir,
                  "Folder to write NAME.json into (default: HotResource/LuaScript/config/nodes under the "
                  "data folder)")
      ->option_text("DIR");
  command.footer(
      "NAME is the canvas file name up to its first \".\". On any error the error is printed, the exit code "
      "is 1 and no file is written or replaced.");
  return [args] { return ConvertCanvas(*args); };
}

const CommandRegistration registration{"nodegraph", "Convert a node graph canvas into its phase JSON file",
                                       MakeNodeGraph};

}  // namespace
}  // namespace app

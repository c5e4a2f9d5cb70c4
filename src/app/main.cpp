// The client program: one sub-command per job (run, pack, serve, crypt, path, nodegraph, ...). Exit codes
// are shared by every command (docs/commands.md): 0 done, 1 a run-time error, 2 a usage error.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>

#include "app/command.h"
#include "app/versions.h"

namespace app {

// A function-local static is built on first use, so registrations in other files work whatever
// order their static constructors run in.
std::vector<CommandInfo>& Commands() {
  static std::vector<CommandInfo> commands;
  return commands;
}

}  // namespace app

int main(int argc, char** argv) {
  CLI::App program{"Headless client shell of a Lua-scripted online role-playing game"};
  program.require_subcommand(1);
  std::string version = app::VersionText();
  version.pop_back();  // CLI11 ends the text with its own line feed
  program.set_version_flag(
      "--version", [version] { return version; }, "Print the versions of the client and its libraries");
  auto commands = app::Commands();
  std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::map<CLI::App*, app::CommandRunner> runners;
  for (const auto& info : commands) {
    CLI::App* command = program.add_subcommand(info.name, info.description);
    runners[command] = info.factory(*command);
  }
  // CLI11 would only say that a command is required; a word that is no command is named instead.
  if (argc > 1 && argv[1][0] != '-' &&
      std::none_of(commands.begin(), commands.end(), [&](const auto& c) { return c.name == argv[1]; })) {
    std::cerr << "client: '" << argv[1] << "' is not a command; 'client --help' lists them\n";
    return app::kExitUsage;
  }
  try {
    program.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = program.exit(error);  // prints the help, the version or what was wrong
    return code == 0 ? 0 : app::kExitUsage;
  }
  for (auto& [command, runner] : runners) {
    if (command->parsed()) return runner();
  }
  return app::kExitUsage;
}

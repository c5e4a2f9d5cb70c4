// The client program: one sub-command per job (run, demo, pack, serve, crypt, path, nodegraph).
#include <algorithm>
#include <iostream>
#include <map>

#include "app/command.h"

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
  auto commands = app::Commands();
  std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::map<CLI::App*, app::CommandRunner> runners;
  for (const auto& info : commands) {
    CLI::App* command = program.add_subcommand(info.name, info.description);
    runners[command] = info.factory(*command);
  }
  try {
    program.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help requests also arrive here as exceptions; exit prints the text and gives 0 for them.
    return program.exit(error);
  }
  // Exactly one subcommand is required, so the map's pointer order does not matter.
  for (auto& [command, runner] : runners) {
    if (command->parsed()) return runner();
  }
  return 1;
}

#pragma once
// The program's commands. Each command lives in its own file of this folder and registers itself with a
// file-level CommandRegistration, so that adding a command touches no other file.

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

namespace app {

// Runs a parsed command and returns the process exit code.
using CommandRunner = std::function<int()>;

// Declares the command's options on `command` (options bind to state the factory owns, for example
// through a shared_ptr captured by the runner) and returns the runner.
using CommandFactory = CommandRunner (*)(CLI::App& command);

struct CommandInfo {
  std::string name;
  std::string description;
  CommandFactory factory;
};

// Commands in the order their files registered them.
std::vector<CommandInfo>& Commands();

struct CommandRegistration {
  CommandRegistration(std::string name, std::string description, CommandFactory factory) {
    Commands().push_back({std::move(name), std::move(description), factory});
  }
};

}  // namespace app

#pragma once
// The program's commands. Each command lives in its own file of this folder and registers itself with a
// file-level CommandRegistration, so that adding a command touches no other file.

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/decimal_text.h"

namespace app {

// The exit codes every command shares (docs/commands.md): a usage error is a mistake on the command line
// itself (an unknown command or option, a missing or malformed value, a value out of range, a refused
// setting); a run-time error is what the world answered (a file that cannot be read, a refused pack).
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailure = 1;

// A check for a whole number from `low` to `high`, whose refusal says the range in plain numbers
// ("--frames: 0 is out of range; allowed: 1 to 1000000000").
inline CLI::Validator WholeRange(std::int64_t low, std::int64_t high) {
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc::result_out_of_range ||
            (error == std::errc{} && end == text.data() + text.size() && (value < low || value > high)))
          return text + " is out of range; allowed: " + std::to_string(low) + " to " + std::to_string(high);
        if (error != std::errc{} || end != text.data() + text.size() || text.empty())
          return text + " is not a whole number; allowed: " + std::to_string(low) + " to " +
                 std::to_string(high);
        return {};
      },
      "INT in " + std::to_string(low) + " to " + std::to_string(high));
}

// The same for a number that may have a fraction (seconds, frames per second).
inline CLI::Validator NumberRange(double low, double high) {
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        const std::string allowed = "; allowed: " + fmt::format("{} to {}", low, high);
        double value = 0;
        if (!engine::ReadDecimal(text, value)) return text + " is not a number" + allowed;
        if (!(value >= low && value <= high)) return text + " is out of range" + allowed;
        return {};
      },
      "NUMBER in " + fmt::format("{} to {}", low, high));
}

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

// `test [PATH...]`: the script test runner (app/script_tests.h, docs/testing-scripts.md).
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/command.h"
#include "app/script_tests.h"

namespace app {
namespace {

struct TestArgs {
  std::vector<std::string> paths;
  std::string junit;
  std::string child;  // the file a child process runs
  std::vector<std::string> vars;
};

CommandRunner MakeTest(CLI::App& command) {
  // The options bind to these fields by address and the runner reads them after this function has
  // returned, so the runner's copy of the shared pointer keeps them alive.
  auto args = std::make_shared<TestArgs>();
  command.add_option("PATH", args->paths, "Test files or folders to search (default: the current folder)");
  command.add_option("--junit", args->junit, "Also write the results as JUnit XML to FILE")
      ->option_text("FILE");
  command.add_option("--var", args->vars, "NAME=VALUE for the tests, read as vars.NAME (repeatable)");
  // The empty group name keeps the option out of the help text.
  command.add_option("--child", args->child, "(internal) run one file in this process")->group("");
  command.footer(
      "Test files are named *_spec.lua or *_test.lua (also with .txt). Exit code 0 when every test passed, 1 "
      "when one failed, 2 on a usage error (docs/testing-scripts.md).");
  return [args] {
    std::string error;
    // Set before the child branch, so a child process has its own vars too and a malformed one
    // ends either mode with a usage error.
    if (!scripttests::SetVars(args->vars, error)) {
      std::cerr << "test: " << error << "\n";
      return kExitUsage;
    }
    // A child runs just this one file: PATH and --junit are not looked at.
    if (!args->child.empty()) return scripttests::RunFileHere(args->child);
    std::vector<std::filesystem::path> files;
    if (!scripttests::FindTestFiles(args->paths.empty() ? std::vector<std::string>{"."} : args->paths, files,
                                    error)) {
      std::cerr << "test: " << error << "\n";
      return kExitUsage;
    }
    // An empty search counts as a usage error, so that a mistyped folder does not look like a
    // passing run.
    if (files.empty()) {
      std::cerr << "test: no test files (*_spec.lua, *_test.lua) found\n";
      return kExitUsage;
    }
    return scripttests::RunFiles(files, args->junit);
  };
}

const CommandRegistration registration{"test", "Run the scripts' tests (describe/it, luassert)", MakeTest};

}  // namespace
}  // namespace app

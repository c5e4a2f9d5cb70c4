#pragma once
// The code blocks of a Markdown page whose fence says `info` ("lua" for ```lua, "lua util" for
// ```lua util), in page order: the examples the doc tests run.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

std::vector<std::string> DocExamples(const std::string& markdownPath, std::string_view info);

// Runs every example through `run` and expects each to log no error line (an example's asserts raise
// errors, which the engine logs), then drops the assets the examples made.
void ExpectExamplesLogNoError(const std::vector<std::string>& examples,
                              const std::function<void(const std::string&)>& run);

}  // namespace testsupport

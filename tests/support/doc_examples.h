#pragma once
// The code blocks of a Markdown page whose fence says `info` ("lua" for ```lua, "lua util" for
// ```lua util), in page order: the examples the doc tests run.

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

std::vector<std::string> DocExamples(const std::string& markdownPath, std::string_view info);

}  // namespace testsupport

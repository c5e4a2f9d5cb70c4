#pragma once
// Running the real program from the end-to-end tests and reading its log.

#include <algorithm>
#include <string>
#include <vector>

#include "support/program.h"

namespace e2etest {

struct ClientRun {
  int code = -1;
  std::vector<std::string> lines;  // standard output and error, one entry a line
};

inline ClientRun RunClient(const std::vector<std::string>& args) {
  const testsupport::ProgramResult run =
      testsupport::RunProgram(CLIENT_PROGRAM, args, {.input = "", .mergeErrors = true});
  return {run.code, run.OutLines()};
}

// True when `wanted` appear in `lines` in this order (other lines may come between).
inline bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const std::string& w : wanted) {
    at = std::find(at, lines.end(), w);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines)
    text += line + "\n";
  return text;
}

}  // namespace e2etest

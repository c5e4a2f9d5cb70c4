#pragma once
// The lines test scripts note in the global sequence `journal` of the script environment, in order.
// Header-only: the test programs that use it link the script layer; the support library does not.

#include <cstddef>
#include <string>
#include <vector>

#include "script/lua_env.h"
#include "script/table.h"

namespace testsupport {

inline std::vector<std::string> Journal(script::LuaEnv& env) {
  std::vector<std::string> lines;
  script::Table journal = env.Globals().Get<script::Table>("journal");
  for (std::size_t i = 1; i <= journal.Length(); ++i)
    lines.push_back(journal.Get<std::string>(i));
  return lines;
}

}  // namespace testsupport

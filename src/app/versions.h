#pragma once
// What `client --version` prints: the program's own version, then Lua's and the main libraries', each
// as the library reports it when it can (the one linked in), else as its headers give it.

#include <string>

namespace app {

std::string VersionText();

}  // namespace app

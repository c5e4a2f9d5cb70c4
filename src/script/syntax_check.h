#pragma once
// Compiles a Lua text the way the client loads a script (a text chunk; bytecode is refused) without
// running it, so a tool can refuse a broken script before it ships: the packer checks every Lua text of
// a pack with it. Any thread: each check has a state of its own.

#include <optional>
#include <string>
#include <string_view>

namespace script {

// Empty when `code` compiles; otherwise "FILE:LINE: message" with `fileName` as FILE, whatever its
// length (Lua's own chunk names are cut at 60 characters).
std::optional<std::string> SyntaxError(std::string_view code, std::string_view fileName);

}  // namespace script

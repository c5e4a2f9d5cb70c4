#pragma once
// The system clipboard, as the platform has it (platform/clipboard.h); thread-safe.

#include <string>
#include <string_view>

namespace engine {

class Clipboard {
 public:
  static void Set(std::string_view text);
  static std::string Get();
};

}  // namespace engine

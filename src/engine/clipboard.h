#pragma once
// The system clipboard. The headless engine keeps it in memory; thread-safe.

#include <string>
#include <string_view>

namespace engine {

class Clipboard {
 public:
  static void Set(std::string_view text);
  static std::string Get();
};

}  // namespace engine

/*
 * Builds the path only, creating nothing; an empty variable counts as unset, and the last fallback
 * is relative to the working directory.
 */
#include "platform/data_folder.h"

#include <cstdlib>
#include <filesystem>

namespace platform {

std::string DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return (std::filesystem::path(xdg) / "vellandor-client").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (std::filesystem::path(home) / ".local" / "share" / "vellandor-client").string();
  return "client-data";
}

}  // namespace platform

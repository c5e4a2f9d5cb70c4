#pragma once
// What `run --watch` watches: the files of a content folder (scenes, templates, scripts: *.json, *.lua,
// *.txt), by size and modification time. Changed() compares with the last look; it is cheap enough to
// ask four times a second for a game's content. Bounded: at most kMaxFiles files, kMaxDepth folders deep;
// beyond that the rest is not watched (said once).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "lua/lua_interface.h"

namespace app {

// The scripts of the content folder as `require` would get them from the script cache, read from their
// files: the pack description (CONTENT/pack.json) maps a cache entry "Game/ui/Login.lua.txt" to the
// folder of the logical bundle's archive ("scripts/game/ui/Login.lua.txt"). None (an empty function)
// without a readable description; an entry it does not map, or whose file is missing, falls through to
// the cache.
lua::LuaInterface::ScriptOverlay ContentScripts(const std::filesystem::path& contentFolder);

class ContentWatch {
 public:
  static constexpr std::size_t kMaxFiles = 20000;
  static constexpr int kMaxDepth = 16;

  explicit ContentWatch(std::filesystem::path folder);

  // True when a watched file appeared, went or changed since the last look; `which` names one of them.
  bool Changed(std::string& which);

 private:
  struct Stamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    bool operator==(const Stamp&) const = default;
  };
  std::map<std::string, Stamp> Look();

  std::filesystem::path folder_;
  std::map<std::string, Stamp> last_;
  bool warnedFull_ = false;
};

}  // namespace app

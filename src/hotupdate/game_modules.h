#pragma once
// Which game modules are complete on this device. A module is named by an archive under "games/" or
// "audio/": the second "/"-separated segment of its name up to the first "." ("common" is shared by all
// and never counted). After a bundle download a module is complete when it was before or has a current
// entry now, unless one of its local entries is out of date.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "hotupdate/version_lists.h"

namespace hotupdate {

// The module a bundle file name belongs to, or none.
std::optional<std::string> GameModuleName(std::string_view bundleName);

class GameModules {
 public:
  // For every module entry of `part`: complete when `all` lists it with the same version, else pending.
  void GenLoadedGames(const VersionTable& part, const VersionTable& all);
  // Every pending module stops counting as complete.
  void SaveLoadGame();
  void ClearPending() { pending_.clear(); }

  bool GameLoaded(std::string_view name) const { return loaded_.count(std::string(name)) != 0; }
  const std::set<std::string>& Loaded() const { return loaded_; }
  const std::set<std::string>& Pending() const { return pending_; }

 private:
  std::set<std::string> loaded_;   // loadedGame
  std::set<std::string> pending_;  // tmpCachedGame
};

}  // namespace hotupdate

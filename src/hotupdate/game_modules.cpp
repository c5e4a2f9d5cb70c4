/*
 * Derives module names from archive names and sorts them into loaded and pending sets. One module
 * can land in both through different archives, so SaveLoadGame has to run after GenLoadedGames for
 * pending to win.
 */
#include "hotupdate/game_modules.h"

namespace hotupdate {

std::optional<std::string> GameModuleName(std::string_view bundleName) {
  if (bundleName.find("games/") == std::string_view::npos &&
      bundleName.find("audio/") == std::string_view::npos)
    return std::nullopt;
  // The check above guarantees a slash. "games/abc.x" and "games/abc/d.x" both give "abc".
  auto slash = bundleName.find('/');
  std::string_view second = bundleName.substr(slash + 1);
  second = second.substr(0, second.find('/'));
  second = second.substr(0, second.find('.'));
  if (second.empty() || second == "common") return std::nullopt;
  return std::string(second);
}

void GameModules::GenLoadedGames(const VersionTable& part, const VersionTable& all) {
  for (const auto entry : part) {
    auto module = GameModuleName(entry.name);
    if (!module) continue;
    if (all.Has(entry.name, entry.version))
      loaded_.insert(*module);
    else
      pending_.insert(*module);
  }
}

void GameModules::SaveLoadGame() {
  for (const auto& module : pending_)
    loaded_.erase(module);
}

}  // namespace hotupdate

// The confinement section of engine/file_io.h: names from outside resolved inside their root folder.

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "engine/file_io.h"
#include "engine/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

}  // namespace

bool PathIsInside(const fs::path& folder, const fs::path& path) {
  auto [folderEnd, pathIt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  if (folderEnd == folder.end()) return true;
  // "a/b/" iterates with a last empty element: a folder written with a trailing slash still holds its files.
  return std::next(folderEnd) == folder.end() && folderEnd->empty();
}

ConfinedRoot::ConfinedRoot(fs::path root) : root_(std::move(root)) {}

std::optional<fs::path> ConfinedRoot::Resolve(std::string_view name, std::string& error) {
  if (name.empty() || name.find('\0') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos) {
    error = "name '" + std::string(name.substr(0, name.find('\0'))) + "' is not a relative path";
    return std::nullopt;
  }
  fs::path relative{std::string(name)};
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
    error = "name '" + std::string(name) + "' is absolute";
    return std::nullopt;
  }
  bool plain = true;  // every segment a real name: no ".", no empty one (a doubled or trailing "/")
  for (const auto& part : relative) {
    if (part == "..") {
      error = "name '" + std::string(name) + "' leaves " + Quoted(root_);
      return std::nullopt;
    }
    if (part.empty() || part == ".") plain = false;
  }
  std::error_code ec;
  if (!base_) {
    fs::path base = fs::weakly_canonical(root_.empty() ? fs::path(".") : root_, ec);
    if (ec) {
      error = "folder " + Quoted(root_) + " cannot be resolved: " + ec.message();
      return std::nullopt;
    }
    base_ = std::move(base);
  }
  auto leadsOut = [&] {
    error = "name '" + std::string(name) + "' leads out of " + Quoted(root_) + " through a link";
    return std::nullopt;
  };
  // weakly_canonical follows every link of the part that exists, so a link pointing out shows here.
  auto resolveInFull = [&](const fs::path& path) -> std::optional<fs::path> {
    fs::path full = fs::weakly_canonical(path, ec);
    if (ec) {
      error = "name '" + std::string(name) + "' cannot be resolved: " + ec.message();
      return std::nullopt;
    }
    if (!PathIsInside(*base_, full)) return leadsOut();
    return full;
  };
  if (!plain) return resolveInFull(*base_ / relative);

  const std::string folderText = relative.parent_path().string();
  const fs::path* folder = &*base_;
  if (!folderText.empty()) {
    auto known = folders_.find(folderText);
    if (known == folders_.end()) {
      auto resolved = resolveInFull(*base_ / relative.parent_path());
      if (!resolved) return std::nullopt;
      known = folders_.emplace(folderText, std::move(*resolved)).first;
    }
    folder = &known->second;
  }
  fs::path full = *folder / relative.filename();
  // The last part may itself be a link; only then is there more to resolve.
  struct stat info {};
  if (::lstat(full.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return resolveInFull(full);
  return full;
}

std::optional<fs::path> ConfinePath(const fs::path& root, std::string_view name, std::string& error) {
  return ConfinedRoot(root).Resolve(name, error);
}

std::optional<fs::path> ConfinedPath(const fs::path& root, std::string_view name, std::string_view what) {
  std::string error;
  auto path = ConfinePath(root, name, error);
  if (!path) log::Error("{} refused: {}", what, error);
  return path;
}

}  // namespace engine

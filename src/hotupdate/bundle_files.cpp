/*
 * Maps names from version lists to paths confined to a bundle root, and reads, writes, tests and
 * removes the files there. Functions that take a root and a name go through Resolve first and do
 * nothing on disk when it refuses; those that take a path expect one already resolved. File system
 * errors come back as false, an empty result or a reason in words. Version tables go out through
 * VersionsText, and lists come back as lines through ReadLines, which agree on the leading byte
 * order mark.
 */
#include "hotupdate/bundle_files.h"

#include <algorithm>
#include <system_error>

#include "engine/file_io.h"
#include "engine/log.h"
#include "hotupdate/calculate_tools.h"

namespace hotupdate::bundle_files {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Lists may use either separator: `games\fishing.ab` and `games/fishing.ab` name the same file.
std::string Slashed(std::string_view name) {
  std::string text(name);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

std::optional<fs::path> Resolve(const fs::path& root, std::string_view name) {
  return engine::ConfinedPath(root, Slashed(name), "hot update: bundle file");
}

// The caller keeps the ConfinedRoot across many names, so the folders it has resolved are reused.
// A refusal is logged here, and callers need not log it again.
std::optional<fs::path> Resolve(engine::ConfinedRoot& root, std::string_view name) {
  std::string error;
  auto path = root.Resolve(Slashed(name), error);
  if (!path) engine::log::Error("hot update: bundle file refused: {}", error);
  return path;
}

// An empty result means that nothing found here prevents a save; the caller does the logging.
std::string UnsavableReason(const fs::path& path, std::string_view name) {
  // The longest name one folder entry may have on the file systems the client runs on.
  constexpr std::size_t kMostNameBytes = 255;
  const std::string slashed = Slashed(name);
  // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole name is taken. For
  // "sub/" the rest is empty, which the next test refuses.
  const std::string_view last = std::string_view(slashed).substr(slashed.rfind('/') + 1);
  if (last.empty() || last == "." || last == "..") return "it names a folder, not a file";
  for (const auto& part : path.relative_path())
    if (part.native().size() > kMostNameBytes)
      return "a part of it is longer than " + std::to_string(kMostNameBytes) + " bytes";
  std::error_code ec;
  // The link itself is looked at, not its target, so a symbolic link passes even when it points to
  // a folder. A missing file passes too.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_directory(status)) return "a folder is at its place";
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status))
    return "something other than a file is at its place";
  // The nearest folder on the way that is there must be a folder (one lstat when it is the parent).
  for (fs::path folder = path.parent_path(); !folder.empty() && folder != folder.parent_path();
       folder = folder.parent_path()) {
    // Links are followed here, since a link to a folder serves as one. If `games` is missing the
    // walk goes on to its parent; if `games` is a plain file, nothing can be saved below it.
    const fs::file_status on = fs::status(folder, ec);
    if (fs::is_directory(on)) break;
    if (fs::exists(on)) return "a file is at the place of its folder " + folder.filename().string();
  }
  return {};
}

bool Save(const fs::path& root, std::string_view name, std::span<const std::uint8_t> bytes) {
  auto path = Resolve(root, name);
  if (!path) return false;
  std::error_code ec;
  if (fs::is_directory(*path, ec)) {
    engine::log::Error("hot update: cannot save {}: a folder has that name", Slashed(name));
    return false;
  }
  std::string error;
  if (!engine::WriteFileAtomically(
          *path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error)) {
    engine::log::Error("hot update: cannot save {}: {}", Slashed(name), error);
    return false;
  }
  return true;
}

void Remove(const fs::path& root, std::string_view name) {
  if (auto path = Resolve(root, name)) RemoveAt(*path);
}

// The file's companion goes with it: for `fishing.ab` that is `fishing.ab.meta`, since += extends
// the name rather than adding a folder level. Folders are left alone, and errors are dropped, so a
// caller that must know has to look again.
void RemoveAt(const fs::path& path) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
  fs::path meta = path;
  meta += ".meta";
  if (fs::is_regular_file(meta, ec)) fs::remove(meta, ec);
}

bool Exists(const fs::path& root, std::string_view name) {
  auto path = Resolve(root, name);
  std::error_code ec;
  return path && fs::is_regular_file(*path, ec);
}

// A file that cannot be read gives no lines, just as a missing one does. The mark is cut off
// first, or it would stick to the first entry's name.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::string error;
  auto text = engine::ReadFileBounded(path, kMaxVersionListBytes, error);
  if (!text) return {};
  std::string_view view = *text;
  if (view.starts_with(kByteOrderMark)) view.remove_prefix(kByteOrderMark.size());
  return CalculateTools::SplitLines(view);
}

std::vector<std::string> LoadTxt(const fs::path& root, std::string_view fileName) {
  auto path = Resolve(root, std::string(fileName) + ".txt");
  return path ? ReadLines(*path) : std::vector<std::string>{};
}

void DeleteTxt(const fs::path& root, std::string_view fileName) {
  auto path = Resolve(root, std::string(fileName) + ".txt");
  std::error_code ec;
  if (path && fs::is_regular_file(*path, ec)) fs::remove(*path, ec);
}

bool WriteVersions(const fs::path& root, std::string_view fileName, const VersionTable& table) {
  auto path = Resolve(root, std::string(fileName) + ".txt");
  if (!path) return false;
  std::string error;
  if (!engine::WriteFileAtomically(*path, VersionsText(table), error)) {
    engine::log::Error("hot update: cannot write {}.txt: {}", fileName, error);
    return false;
  }
  return true;
}

// Writes one `name#version` line per entry in the table's order; an empty table gives the mark
// alone.
std::string VersionsText(const VersionTable& table) {
  std::string text(kByteOrderMark);
  for (const auto entry : table) {
    text += entry.name;
    text += '#';
    text += entry.version;
    text += '\n';
  }
  return text;
}

}  // namespace hotupdate::bundle_files

#pragma once
// The file operations on the bundle root. Every name may come from a content server's version list, so
// each one is resolved inside the root first (engine::ConfinedPath): an empty or absolute name, a ".."
// segment or a link leading out is refused with a log line and the operation does nothing. A backslash
// counts as a folder separator, as the scripts' names may carry either.
//
// Files are replaced atomically (a temporary file in the same folder renamed over the old one), so a
// process that dies while saving leaves the old file or the complete new one, never a torn one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_io.h"
#include "hotupdate/version_lists.h"

namespace hotupdate::bundle_files {

// `name` inside `root`, or none (logged).
std::optional<std::filesystem::path> Resolve(const std::filesystem::path& root, std::string_view name);
// The same through a root that keeps what it resolved (one bundle download's many names).
std::optional<std::filesystem::path> Resolve(engine::ConfinedRoot& root, std::string_view name);

// Why no file can be saved as `name` at `path` (its place, resolved inside the root), or empty when one
// can as far as the disk tells without writing: a name that ends in a separator or in ".", a part longer
// than a file name may be, or a folder (or anything but a file) at its place or a file where one of its
// folders goes. Such a name fails every time, so it is passed over rather than fetched again.
std::string UnsavableReason(const std::filesystem::path& path, std::string_view name);

// Writes `bytes` as the file `name`, making the folders on the way. False (logged) when the name is
// refused or the write fails; the old file then stays as it was.
bool Save(const std::filesystem::path& root, std::string_view name, std::span<const std::uint8_t> bytes);
// Deletes the file `name` and then `name` + ".meta", each when present.
void Remove(const std::filesystem::path& root, std::string_view name);
// The same for a place already resolved inside the root.
void RemoveAt(const std::filesystem::path& path);
// The file `name` exists (false for a refused name).
bool Exists(const std::filesystem::path& root, std::string_view name);

// The lines of a text file (UTF-8, a byte-order mark skipped; lines end in LF, CR LF or CR). A missing,
// unreadable or over-long file gives no lines; at most kMaxVersionListBytes are read.
std::vector<std::string> ReadLines(const std::filesystem::path& path);
// ReadLines of `fileName` + ".txt" in the root.
std::vector<std::string> LoadTxt(const std::filesystem::path& root, std::string_view fileName);
void DeleteTxt(const std::filesystem::path& root, std::string_view fileName);
// Replaces `fileName` + ".txt" with one "name#version" line per entry, in order: UTF-8 with a byte-order
// mark, each line ended by "\n". Atomic; false (logged) when it fails.
bool WriteVersions(const std::filesystem::path& root, std::string_view fileName, const VersionTable& table);
// The text WriteVersions writes.
std::string VersionsText(const VersionTable& table);

}  // namespace hotupdate::bundle_files

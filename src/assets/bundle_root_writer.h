#pragma once
// Writes a whole bundle root in one step. A bundle root is only usable as a whole: Versions.txt names the
// SHA-256 of every archive beside it. So a pack never writes into the old root: it builds the new one in
// a stage folder beside it (".<root>.packing-<pid>-<n>"), syncs every file and folder of it, exchanges
// the two folders in one rename and then removes the old one. Whenever the process dies, the root is the
// old one or the complete new one; a stage left by a process that died is removed by the next pack.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assets {

struct BundleRootFile {
  std::string name;  // relative to the root, "/"-separated
  std::vector<std::uint8_t> bytes;
};

// False (with `error`) when `root` cannot be replaced by a pack: it is not a folder, or holds files but no
// Versions.txt (so it is no bundle root, and its files would be lost). Checked before anything is built.
bool CheckBundleRootTarget(const std::filesystem::path& root, std::string& error);

// Replaces `root` by a folder holding exactly `files`. False (with `error` naming the file or step that
// failed) leaves `root` as it was.
bool ReplaceBundleRoot(const std::filesystem::path& root, const std::vector<BundleRootFile>& files,
                       std::string& error);

}  // namespace assets

#include "assets/bundle_root_writer.h"

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <random>
#include <set>
#include <string_view>

#include "assets/packer.h"
#include "engine/archive_names.h"
#include "engine/file_io.h"

namespace assets {

namespace fs = std::filesystem;

namespace {

std::string StagePrefix(const fs::path& root) {
  return "." + root.filename().string() + ".packing-";
}

// Stages of packs that died (their process is gone) are removed; a running pack's stage is left alone.
void RemoveDeadStages(const fs::path& root) {
  std::error_code ec;
  const std::string prefix = StagePrefix(root);
  for (const auto& entry : fs::directory_iterator(root.parent_path(), ec)) {
    std::string leaf = entry.path().filename().string();
    if (!leaf.starts_with(prefix)) continue;
    std::string_view rest = std::string_view(leaf).substr(prefix.size());
    pid_t pid = 0;
    auto [end, failure] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (failure != std::errc() || pid <= 0) continue;
    if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
  }
}

std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Every file of the stage (synced together), then every folder of it deepest first, so the swap
// publishes only what is on disk.
bool WriteStage(const fs::path& stage, const std::vector<BundleRootFile>& files, std::string& error) {
  std::set<fs::path, std::greater<>> folders{stage};
  std::vector<engine::FileBytes> staged;
  staged.reserve(files.size());
  for (const auto& file : files) {
    fs::path path = stage / fs::path(file.name);
    if (folders.insert(path.parent_path()).second) {
      std::error_code ec;
      fs::create_directories(path.parent_path(), ec);
      if (ec) {
        error = fmt::format("cannot create the folder '{}': {}", path.parent_path().string(), ec.message());
        return false;
      }
      for (fs::path folder = path.parent_path(); folder != stage; folder = folder.parent_path())
        folders.insert(folder);
    }
    staged.push_back({std::move(path), AsText(file.bytes)});
  }
  std::size_t failed = 0;
  if (!engine::WriteFilesSynced(staged, error, failed)) {
    if (failed < files.size()) error = fmt::format("'{}': {}", files[failed].name, error);
    return false;
  }
  for (const auto& folder : folders)
    if (!engine::SyncFolder(folder, error)) return false;
  return true;
}

}  // namespace

bool CheckBundleRootTarget(const fs::path& root, std::string& error) {
  std::error_code ec;
  auto status = fs::status(root, ec);
  if (!fs::exists(status)) return true;
  if (!fs::is_directory(status)) {
    error = fmt::format("the output '{}' is not a folder", root.string());
    return false;
  }
  if (fs::is_empty(root, ec) || fs::is_regular_file(root / std::string(engine::kVersionsFile), ec))
    return true;
  error =
      fmt::format("the output folder '{}' holds files but no {}: it is no bundle root, so it is not replaced",
                  root.string(), engine::kVersionsFile);
  return false;
}

bool ReplaceBundleRoot(const fs::path& root, const std::vector<BundleRootFile>& files, std::string& error) {
  std::error_code ec;
  // The real place of the root, so that a link to it keeps pointing at the new one.
  fs::path target = fs::weakly_canonical(fs::absolute(root, ec), ec);
  if (target.filename().empty()) target = target.parent_path();  // written with a final "/"
  if (ec || target.filename().empty()) {
    error = fmt::format("the output '{}' cannot be resolved", root.string());
    return false;
  }
  fs::create_directories(target.parent_path(), ec);
  if (ec) {
    error = fmt::format("cannot create the folder '{}': {}", target.parent_path().string(), ec.message());
    return false;
  }
  RemoveDeadStages(target);
  std::random_device random;
  fs::path stage = target.parent_path() /
                   (StagePrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(random()));
  if (!fs::create_directory(stage, ec) || ec) {
    error = fmt::format("cannot create the folder '{}': {}", stage.string(), ec ? ec.message() : "it exists");
    return false;
  }
  auto abandon = [&](std::string what) {
    error = fmt::format("{}; '{}' is left as it was", what, root.string());
    fs::remove_all(stage, ec);
    return false;
  };
  if (!WriteStage(stage, files, error)) return abandon("cannot write the new bundle root: " + error);
  if (!engine::SwapInFolder(stage, target, error)) return abandon(error);
  // The old root, now at the stage's name; a failure here leaves a dead stage for the next pack.
  fs::remove_all(stage, ec);
  return true;
}

}  // namespace assets

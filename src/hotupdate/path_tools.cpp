/*
 * Derives the platform word and local folders from the application settings, and turns a relative
 * name from outside into a full path that must lie below a given root. ConstValue answers from its
 * own platform table and is reached through a pointer that Awake sets and the destructor clears.
 */
#include "hotupdate/path_tools.h"

#include <algorithm>
#include <system_error>

#include "engine/engine.h"
#include "engine/log.h"

namespace hotupdate {

namespace {

engine::ApplicationSettings& Settings() {
  static engine::ApplicationSettings defaults;  // before any engine exists: the product's defaults
  return engine::Engine::HasCurrent() ? engine::Engine::Current().Application() : defaults;
}

// Not owned: the engine's component is merely pointed at, so its destructor has to clear this.
ConstValue* lastConstValue = nullptr;

}  // namespace

std::string IPathTools::PlatformFolderName(engine::PlatformKind kind) {
  return engine::PlatformFolderName(kind);
}

std::string IPathTools::GetPlatformFolderName() {
  return PlatformFolderName(Settings().Platform());
}

std::string IPathTools::GetAppFilePath() {
  auto kind = Settings().Platform();
  if (kind == engine::PlatformKind::WindowsEditor || kind == engine::PlatformKind::OSXEditor) return "Assets";
  return Settings().PersistentDataPath();
}

std::string IPathTools::GetAssetBundlePath() {
  std::string word = GetPlatformFolderName();
  // Without this check the path would end at "AssetBundles", the parent of the platform folders.
  if (word.empty()) {
    engine::log::Error("no bundle folder on platform {}", engine::PlatformKindName(Settings().Platform()));
    return {};
  }
  return (std::filesystem::path(GetAppFilePath()) / "AssetBundles" / word).string();
}

std::optional<std::filesystem::path> IPathTools::ResolveInside(const std::filesystem::path& root,
                                                               std::string_view relative) {
  namespace fs = std::filesystem;
  auto refuse = [&](std::string_view why) -> std::optional<fs::path> {
    engine::log::Warning("refused file name {}: {}", relative, why);
    return std::nullopt;
  };
  if (relative.empty()) return refuse("empty");
  if (relative.find('\\') != std::string_view::npos || relative.find('\0') != std::string_view::npos)
    return refuse("not a plain name");
  fs::path rel{std::string(relative)};
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return refuse("absolute");
  // Refused by segment, so a name such as "a..b" passes while "a/../b" does not, even though the
  // latter would end up inside the root.
  for (const auto& part : rel)
    if (part == "..") return refuse("leaves its folder");
  std::error_code ec;
  // Both paths are made canonical, links resolved, before they are compared; weakly_canonical also
  // accepts a path whose last parts do not exist yet, as for a file still to be saved.
  fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return refuse("its folder cannot be resolved");
  fs::path full = fs::weakly_canonical(base / rel, ec);
  if (ec) return refuse("cannot be resolved");
  // Compared segment by segment, not as text: with root /data/ab, the path /data/ab2/x shares the
  // text prefix but differs at the segment "ab2". A name that resolves to the root itself is
  // refused as well.
  auto [baseEnd, fullIt] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  if (baseEnd != base.end() || fullIt == full.end()) return refuse("leaves its folder");
  return full;
}

ConstValue* ConstValue::Instance() {
  return lastConstValue;
}

// Created in the engine's sense: a component on an inactive object has not woken and does not count.
void ConstValue::Awake() {
  lastConstValue = this;
}

ConstValue::~ConstValue() {
  // If A wakes and then B, destroying A leaves B in place; destroying B leaves nullptr, even while
  // A still exists.
  if (lastConstValue == this) lastConstValue = nullptr;
}

std::string ConstValue::PathformNameOf(engine::PlatformKind kind) {
  using engine::PlatformKind;
  switch (kind) {
    case PlatformKind::OSXEditor:
      return "OSX";
    case PlatformKind::WindowsPlayer:
    case PlatformKind::WindowsEditor:
      return "Windows";
    case PlatformKind::IPhonePlayer:
      return "IOS";
    case PlatformKind::Android:
      return "Android";
    default:
      return "";
  }
}

std::string ConstValue::PathformName() const {
  return PathformNameOf(Settings().Platform());
}

bool ConstValue::IsIOS() const {
  // Decided by the word and not by the platform kind, so a change to the table above changes this
  // answer too.
  std::string name = PathformName();
  return name == "IOS" || name == "OSX";
}

}  // namespace hotupdate

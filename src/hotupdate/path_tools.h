#pragma once
// The platform word and the local folders every downloaded, written or loaded archive lives under.
//
// `IPathTools` is what the client itself uses; `ConstValue` is a second answer with a slightly different
// table, offered to scripts by a component an author places in a scene.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/application.h"
#include "engine/component.h"

namespace hotupdate {

class IPathTools {
 public:
  // "OSX", "Windows", "Ios" or "Android" by the running platform; empty (no word) on any other platform.
  // The folder under the bundle root, the platform segment of content-server paths and the device type
  // of the version request.
  static std::string GetPlatformFolderName();
  // "Assets" in the Windows and macOS editors; elsewhere the persistent data folder.
  static std::string GetAppFilePath();
  // The bundle root: GetAppFilePath() / "AssetBundles" / GetPlatformFolderName(). Empty, with an error
  // log, on a platform without a word, where no such folder can be formed.
  static std::string GetAssetBundlePath();

  // The word of a given platform kind (the table of GetPlatformFolderName).
  static std::string PlatformFolderName(engine::PlatformKind kind);

  // `relative` (a "/"-separated name from outside: a version list, a manifest, a record) resolved inside
  // `root`. Nothing, with a warning, for an empty name, an absolute one, one with a ".." segment or a
  // backslash, or one that a link leads out of the root.
  static std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root,
                                                            std::string_view relative);
};

class ConstValue : public engine::Component {
  ENGINE_COMPONENT(ConstValue)

 public:
  // The last ConstValue to wake (Awake: when it is added to an active object, or its object first becomes
  // active), or nullptr once that one is destroyed.
  static ConstValue* Instance();

  void Awake() override;
  ~ConstValue() override;

  // "OSX" (macOS editor), "Windows", "IOS", "Android"; "" on the macOS player and every other platform.
  std::string PathformName() const;
  // True on "IOS" and on "OSX", so also in the macOS editor.
  bool IsIOS() const;

  static std::string PathformNameOf(engine::PlatformKind kind);
};

}  // namespace hotupdate

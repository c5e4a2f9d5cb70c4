#pragma once
// The content packaged with the application: read-only files under names relative to the package's root
// ("AssetBundles/Android/Versions.txt"). On a phone they are the APK's assets (read through the NDK's
// AAssetManager); here they are a plain folder or a zip archive laid out as an APK's assets are, so the
// archive form is tested where the folder form runs. The readers of both forms are in
// engine/packaged_content.h, on the engine's bounded reads and confinement.
//
// A read refuses a name that is not relative and inside the package (empty, absolute, holding a `..`
// segment, a backslash or a NUL), a file that is not a plain file or entry, and one longer than the
// caller's limit, each before taking its bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class PackagedContent {
 public:
  virtual ~PackagedContent() = default;
  // The bytes of the file `name`, when it is there and at most `maxBytes` long; otherwise nothing and
  // `error` names the file and the reason.
  virtual std::optional<std::vector<std::uint8_t>> Read(std::string_view name, std::uint64_t maxBytes,
                                                        std::string& error) const = 0;
  // Where `name` is read from, for a log line: a path, or the archive's path and the entry.
  virtual std::string Describe(std::string_view name) const = 0;
};

}  // namespace platform

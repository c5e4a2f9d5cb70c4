#pragma once
// A zip archive made of a folder's files, entries named by their paths below the folder ("a/b.txt"), as
// an APK holds its assets: the packaged content in its archive form, from the files a test laid out.

#include <filesystem>

namespace testsupport {

// Writes `archive` (replacing it) with every regular file below `folder`; false when it cannot.
bool ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& archive);

}  // namespace testsupport

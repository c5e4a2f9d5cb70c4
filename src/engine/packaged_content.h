#pragma once
// The two forms the packaged content (platform/packaged_content.h) takes off the phone: a plain folder,
// and a zip archive whose entries are the folder's files, as an APK holds its assets. Which one a
// location is follows from what it is on disk: a folder, or a regular file (the archive).

#include <filesystem>
#include <memory>
#include <string>

#include "platform/packaged_content.h"

namespace engine {

// The packaged content at `location`. A location that is neither a folder nor a readable zip archive
// (or is missing) gives content that refuses every read, naming the location and why.
std::unique_ptr<platform::PackagedContent> OpenPackagedContent(const std::filesystem::path& location);

}  // namespace engine

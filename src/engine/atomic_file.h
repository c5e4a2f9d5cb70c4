#pragma once
// Writes that must not be lost or left half-done: the bytes go to a temporary file beside the target,
// are flushed to disk, and the temporary file is renamed over the target. A reader sees the old file or
// the new one, never a mix, even if the process dies in the middle.

#include <filesystem>
#include <string_view>

namespace engine {

// False (with an error log, and the target untouched) when any step fails.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace engine

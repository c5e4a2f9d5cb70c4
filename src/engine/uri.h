#pragma once
// Paths inside URIs: a file's path for SQLite's URI names, an archive's name in a content-server URL.

#include <string>
#include <string_view>

namespace engine {

// `path` with every byte outside the unreserved characters and "/" written as %XX (upper-case hex), so
// that any name reads back as itself: spaces, "?", "#", "%" and bytes of other scripts included.
std::string PercentEncodePath(std::string_view path);

}  // namespace engine

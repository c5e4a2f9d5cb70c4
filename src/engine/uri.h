#pragma once
// Paths inside URIs: a file's path for SQLite's URI names, an archive's name in a content-server URL;
// and the one test of whether an address is a web address the client may fetch from.

#include <string>
#include <string_view>

namespace engine {

// `path` with every byte outside the unreserved characters and "/" written as %XX (upper-case hex), so
// that any name reads back as itself: spaces, "?", "#", "%" and bytes of other scripts included.
std::string PercentEncodePath(std::string_view path);

// `url` begins with "http://" or "https://" (the scheme in any case), the only ones web requests speak.
bool IsWebUrl(std::string_view url);

}  // namespace engine

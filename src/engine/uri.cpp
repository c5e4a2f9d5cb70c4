/*
 * Two string helpers without shared state: one escapes a path byte by byte, the other tests a
 * URL's scheme.
 */
#include "engine/uri.h"

#include <string>

namespace engine {

std::string PercentEncodePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size());
  for (unsigned char c : path) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (unreserved) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      // The byte is unsigned, so 0xE9 indexes 14 and then 9, giving %E9, and never a negative
      // place.
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

bool IsWebUrl(std::string_view url) {
  auto scheme = url.find("://");
  // An address that begins with "://" passes here with an empty scheme and fails the comparison
  // below.
  if (scheme == std::string_view::npos) return false;
  std::string lower(url.substr(0, scheme));
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower == "http" || lower == "https";
}

}  // namespace engine

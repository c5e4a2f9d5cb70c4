#pragma once
// Counting by characters in UTF-8 texts from the account service, where the rules speak of characters
// (a status of four, a version reply of at least twenty), not bytes.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace net::utf8 {

inline bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Code points; a stray continuation byte counts with the character before it.
inline std::size_t CharacterCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

// The text after its first n characters.
inline std::string_view AfterCharacters(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size() && seen < n; ++seen) {
    ++i;
    while (i < text.size() && IsContinuation(text[i]))
      ++i;
  }
  return text.substr(i);
}

}  // namespace net::utf8

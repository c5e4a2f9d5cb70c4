#pragma once
// A number with a fraction read from text, as std::from_chars reads it: the whole text, no leading
// blank or '+', in the C locale whatever the process's. The C++ libraries that lack the floating-point
// std::from_chars (LLVM's libc++ 14, Debian's and that of older NDKs) read it through a stream in the
// classic locale instead, which refuses the same texts apart from "inf" and "nan".

#include <version>

#if defined(__cpp_lib_to_chars)
#include <charconv>
#endif
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

namespace engine {

// The stream's way, kept apart so that the tests run it where std::from_chars exists too.
inline bool ReadDecimalThroughStream(std::string_view text, double& value) {
  if (text.empty() || text.front() == '+' || text.front() == ' ' || text.front() == '\t' ||
      text.front() == '\n' || text.front() == '\r')
    return false;
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  in >> std::noskipws >> value;
  return !in.fail() && in.peek() == std::char_traits<char>::eof();
}

// True, with `value`, when `text` is one decimal number and nothing else.
inline bool ReadDecimal(std::string_view text, double& value) {
#if defined(__cpp_lib_to_chars)
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
#else
  return ReadDecimalThroughStream(text, value);
#endif
}

}  // namespace engine

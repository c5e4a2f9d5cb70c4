#pragma once
// Text and byte conversions for scripts: UTF-8 clean-up, and the Base64 form whose "+" and "/" are
// spelled out as words, so that the text survives channels that treat those two characters specially.

#include <optional>
#include <string>
#include <string_view>

namespace gameplay {

// `bytes` as well-formed UTF-8: every ill-formed sequence (a stray continuation byte, a cut or overlong
// sequence, a surrogate, a value beyond U+10FFFF) becomes U+FFFD, one per maximal ill-formed part, as the
// platform's UTF-8 decoder does. Well-formed input comes back unchanged.
std::string Utf8Cleaned(std::string_view bytes);

inline constexpr std::string_view kBase64PlusWord = "mingganzhifua";
inline constexpr std::string_view kBase64SlashWord = "mingganzhifub";

// Standard Base64 (RFC 4648, padded) of the UTF-8 text, then every "+" replaced by kBase64PlusWord and
// then every "/" by kBase64SlashWord.
std::string SubstitutedBase64Encode(std::string_view text);
// The words put back ("+" first, then "/"), the result decoded as strict Base64 and read as UTF-8
// (Utf8Cleaned). None when the text is no Base64 after the substitutions: a character outside the
// alphabet (blanks and line breaks are skipped), a length that is no multiple of four, padding other
// than one or two "=" at the end, or padding bits that are not zero.
std::optional<std::string> SubstitutedBase64Decode(std::string_view text);

}  // namespace gameplay

/*
 * Converts script text to and from a Base64 form with "+" and "/" spelled as words. Encoding
 * cleans the text to valid UTF-8 first and substitutes last; decoding undoes the words, checks the
 * form strictly, decodes, then cleans the resulting bytes. Bytes that are not UTF-8 therefore do
 * not survive a round trip unchanged.
 */
#include "gameplay/util/text_codec.h"

#include "net/crypt/crypt.h"

namespace gameplay {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Searches the unchanged source and resumes behind each match, so inserted text is not searched
// again. `from` must not be empty: an empty match would not advance `start` and the loop would not
// end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start).append(to);
    start = at + from.size();
  }
  out.append(text, start);
  text = std::move(out);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Strict Base64: what the shared decoder would read without skipping or refusing anything.
bool IsStrictBase64(std::string_view text) {
  std::size_t symbols = 0, pads = 0;
  int lastValue = 0;
  for (char c : text) {
    if (IsBlank(c)) continue;
    int value = net::Crypt::b64index(static_cast<unsigned char>(c));
    // The index -2 counts as padding; other negative values are refused.
    if (value == -2) {
      ++pads;
    } else if (value < 0 || pads > 0) {
      return false;  // outside the alphabet, or a symbol after padding
    } else {
      ++symbols;
      lastValue = value;
    }
  }
  // Empty text passes with zero symbols and becomes an empty string.
  if ((symbols + pads) % 4 != 0 || pads > 2) return false;
  // With one pad, three symbols carry 18 bits for two bytes, leaving 2 spare bits; with two pads,
  // 12 bits for one byte leave 4. "QQ==" passes (Q is 16, 16 & 15 = 0), while "QR==" is refused (R
  // is 17, 17 & 15 = 1).
  if (pads == 1 && (lastValue & 3) != 0) return false;
  if (pads == 2 && (lastValue & 15) != 0) return false;
  return true;
}

}  // namespace

std::string Utf8Cleaned(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    unsigned char lead = at(i);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // The allowed range of the second byte depends on the lead (Unicode table 3-7); the rest are
    // plain continuation bytes.
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < static_cast<std::size_t>(length) && i + k < n; ++k) {
      unsigned char c = at(i + k);
      bool ok = k == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
      if (!ok) break;
    }
    if (k == static_cast<std::size_t>(length)) {
      out.append(bytes.substr(i, k));
    } else {
      out.append(kReplacement);  // the maximal part that could have begun a character
    }
    // k is at least 1, so the loop always advances, and the byte that broke the sequence is read
    // again as a possible lead. E2 82 41 gives one U+FFFD for the first two bytes, then "A".
    i += k;
  }
  return out;
}

std::string SubstitutedBase64Encode(std::string_view text) {
  std::string encoded = net::Crypt::Base64Encode(Utf8Cleaned(text));
  ReplaceAll(encoded, "+", kBase64PlusWord);
  ReplaceAll(encoded, "/", kBase64SlashWord);
  return encoded;
}

std::optional<std::string> SubstitutedBase64Decode(std::string_view text) {
  std::string base64(text);
  ReplaceAll(base64, kBase64PlusWord, "+");
  ReplaceAll(base64, kBase64SlashWord, "/");
  // Must come before the decoder, which skips or refuses input by its own looser rules and would
  // not report it as an empty optional.
  if (!IsStrictBase64(base64)) return std::nullopt;
  return Utf8Cleaned(net::Crypt::Base64Decode(base64));
}

}  // namespace gameplay

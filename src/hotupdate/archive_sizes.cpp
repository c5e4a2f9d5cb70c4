/*
 * Writes and reads a text table of archives, one name#bytes#sha256 line each. The constructor
 * indexes the lines by name as views into the shared text, which the object therefore keeps, and
 * counts malformed lines instead of failing. BytesOf answers from that index.
 */
#include "hotupdate/archive_sizes.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/web_request.h"
#include "hotupdate/version_lists.h"

namespace hotupdate {
namespace {

bool IsLowerHexDigest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<std::uint64_t> ReadBytes(std::string_view text) {
  // Twenty digits is the length of the largest 64-bit value; a larger number of that length is
  // caught below as a from_chars range error.
  if (text.empty() || text.size() > 20 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
    return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // No archive the client would take is larger than a web request's body bound.
  if (value > engine::WebRequest::kDefaultMaxBodyBytes) return std::nullopt;
  return value;
}

}  // namespace

std::string WriteArchiveSizes(const std::vector<ArchiveSize>& archives) {
  std::string text;
  for (const ArchiveSize& archive : archives)
    text += archive.name + "#" + std::to_string(archive.bytes) + "#" + archive.sha256 + "\n";
  return text;
}

ArchiveSizes::ArchiveSizes(std::shared_ptr<const std::string> text) : text_(std::move(text)) {
  // The table views the kept text, so lines are cut here as views (a CRLF end loses its CR).
  std::string_view rest = *text_;
  while (!rest.empty()) {
    // A last line without a newline ends at the text's end, and the clamp below keeps
    // remove_prefix in range.
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    // The marks are sought from the right, so a name may itself contain '#': "a#b#12#" plus a
    // digest gives the name "a#b" and 12 bytes. A mark at position 0 is ruled out first, since
    // shaMark - 1 would wrap around.
    const std::size_t shaMark = line.rfind('#');
    const std::size_t bytesMark = shaMark == std::string_view::npos || shaMark == 0
                                      ? std::string_view::npos
                                      : line.rfind('#', shaMark - 1);
    if (bytesMark == std::string_view::npos || bytesMark == 0) {
      ++skipped_;
      continue;
    }
    const std::string_view name = line.substr(0, bytesMark);
    const std::string_view sha = line.substr(shaMark + 1);
    const auto bytes = ReadBytes(line.substr(bytesMark + 1, shaMark - bytesMark - 1));
    if (!bytes || !IsLowerHexDigest(sha)) {
      ++skipped_;
      continue;
    }
    entries_.try_emplace(name, Entry{*bytes, sha});  // of repeated names the first stays
  }
}

std::optional<std::uint64_t> ArchiveSizes::BytesOf(std::string_view name, std::string_view version) const {
  auto found = entries_.find(name);
  if (found == entries_.end()) return std::nullopt;
  // A version that is no SHA-256 cannot be compared with the digest, so the name alone decides
  // then.
  if (IsSha256Version(version) && !DigestMatchesVersion(found->second.sha256, version)) return std::nullopt;
  return found->second.bytes;
}

}  // namespace hotupdate

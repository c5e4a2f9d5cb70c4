#pragma once
// Version lists: the server's, the local and the packaged one share one format, a UTF-8 text of
// "<bundle file name>#<version>" lines (CR dropped, split at LF, empty lines skipped, text after a second
// "#" ignored). A version is opaque and compared for equality only, except that a 64-hex-digit version is
// the archive's SHA-256 (what the packer writes), so the bytes can be checked before they are saved.
//
// Lines come from a content server, so both the list and each line are bounded; a line over the bound
// or without a "#" is skipped with a log line, the rest of the list still counts.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hotupdate {

inline constexpr std::size_t kMaxVersionListBytes = 16u << 20;
inline constexpr std::size_t kMaxVersionLineBytes = 4096;

struct VersionEntry {
  std::string name;
  std::string version;
  bool operator==(const VersionEntry&) const = default;
};

// Name to version in the order names were first set (setting a name again replaces its version in place).
class VersionTable {
 public:
  void Set(const std::string& name, const std::string& version);
  void Erase(const std::string& name);
  // The version of `name`, or nullptr.
  const std::string* Find(std::string_view name) const;
  bool Has(std::string_view name, std::string_view version) const {
    const std::string* found = Find(name);
    return found && *found == version;
  }
  const std::vector<VersionEntry>& Entries() const { return entries_; }
  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  bool operator==(const VersionTable& other) const { return entries_ == other.entries_; }

 private:
  std::vector<VersionEntry> entries_;
  // Looked up by views without making a string of each name.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
};

// The text split as the download channel's lines: every CR removed, split at LF, empty pieces kept.
std::vector<std::string> SplitLines(std::string_view text);
// One list line: none (silently) for an empty line; none with a warning for a line without "#", with
// an empty name, or longer than kMaxVersionLineBytes.
std::optional<VersionEntry> ParseVersionLine(std::string_view line);

// True when `list` is empty or `line` contains one of its items.
bool IsContainKey(const std::vector<std::string>& list, std::string_view line);
// Whether a server-list line takes part in a bundle download, by the expect and exclude words:
// both empty: always; only expect: it holds an expect word; only exclude: it holds no exclude word;
// both: it holds an expect word or no exclude word. The whole line counts, version included.
bool IsSelected(std::string_view line, const std::vector<std::string>& expect,
                const std::vector<std::string>& exclude);

// A version of 64 hexadecimal digits: the SHA-256 of the archive's bytes.
bool IsSha256Version(std::string_view version);
// Lower-case hex SHA-256.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
// False when `version` is a SHA-256 and the bytes do not have it; true for every other version.
bool BytesMatchVersion(std::span<const std::uint8_t> bytes, std::string_view version);
// The same for bytes whose SHA-256 (lower-case hex) is `sha256`.
bool DigestMatchesVersion(std::string_view sha256, std::string_view version);

}  // namespace hotupdate

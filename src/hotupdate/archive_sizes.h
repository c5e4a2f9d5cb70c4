#pragma once
// The sizes file of a bundle root, Versions.txt.sizes, beside Versions.txt (whose format stays as every
// reader knows it): one line per archive of the list, in the list's order,
//
//   games/fishing.ab#48213#3f0a...        <name>#<bytes>#<SHA-256, 64 lower-case hex digits>
//
// so that a client can tell the player how much an update will fetch before it fetches anything. The
// packer writes it and, when it signs the root, covers it by the signed statement. A line is read from
// the right (a name may hold '#'); one of any other shape, or naming a size beyond an archive's bound,
// is skipped. The file comes from a server: it is bounded, and a size only informs (the SHA-256 check
// of the bytes still decides).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hotupdate {

inline constexpr std::string_view kArchiveSizesFile = "Versions.txt.sizes";
inline constexpr std::size_t kMaxArchiveSizesFileBytes = 32u << 20;

struct ArchiveSize {
  std::string name;
  std::uint64_t bytes = 0;
  std::string sha256;  // lower-case hex
};

// The file's text for these archives, in their order.
std::string WriteArchiveSizes(const std::vector<ArchiveSize>& archives);

class ArchiveSizes {
 public:
  // Reads the text, which the table shares and views.
  explicit ArchiveSizes(std::shared_ptr<const std::string> text);
  // The byte size the file gives `name` at `version`: none when it does not list the name, or lists
  // another SHA-256 than the version's (a version of 64 hex digits); other versions take the size as
  // it is.
  std::optional<std::uint64_t> BytesOf(std::string_view name, std::string_view version) const;
  std::size_t Size() const { return entries_.size(); }
  // Lines skipped as being of another shape.
  std::size_t Skipped() const { return skipped_; }

 private:
  struct Entry {
    std::uint64_t bytes;
    std::string_view sha256;
  };
  std::shared_ptr<const std::string> text_;
  std::unordered_map<std::string_view, Entry> entries_;
  std::size_t skipped_ = 0;
};

}  // namespace hotupdate

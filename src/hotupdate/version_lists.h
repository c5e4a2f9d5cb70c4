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
#include <memory>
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

// Name to version in the order names were first set (setting a name again replaces its version in
// place). A list of a million short names is held in a small multiple of its text: the names and
// versions are views into one text (a list the table was given, shared with other tables of it, and
// its own for what is set from elsewhere), each entry twelve bytes, and the index an open-addressed
// table of entry numbers.
class VersionTable {
 public:
  struct Entry {
    std::string_view name;
    std::string_view version;
  };
  class Iterator;

  VersionTable() = default;
  // Entries set with views into `text` are kept as such, without a copy.
  explicit VersionTable(std::shared_ptr<const std::string> text) : shared_(std::move(text)) {}

  void Set(std::string_view name, std::string_view version);
  // Room for `count` entries without growing.
  void Reserve(std::size_t count);
  // An erased entry leaves the order; the others keep theirs.
  void Erase(std::string_view name);
  // The version of `name`, or none.
  std::optional<std::string_view> Find(std::string_view name) const;
  bool Has(std::string_view name, std::string_view version) const {
    auto found = Find(name);
    return found && *found == version;
  }
  std::size_t Size() const { return slots_.size() - erased_; }
  bool Empty() const { return Size() == 0; }
  // The entries in order: begin(), end(), and At(i) for a table nothing was erased from.
  Iterator begin() const;
  Iterator end() const;
  const VersionTable& Entries() const { return *this; }
  Entry At(std::size_t position) const { return EntryOf(slots_[position]); }
  bool operator==(const VersionTable& other) const;

 private:
  struct Slot {
    std::uint32_t offset = 0;  // of the name; below shared_'s size in it, else in own_ after it
    std::uint32_t nameSize = 0;
    std::uint32_t versionOffset = 0;
    std::uint32_t versionSize = 0;  // kErased: the entry was erased
  };
  static constexpr std::uint32_t kErased = 0xFFFFFFFF;
  static constexpr std::uint32_t kEmpty = 0, kDeleted = 0xFFFFFFFF;  // index cells; else slot + 1

  std::string_view Text(std::uint32_t offset, std::uint32_t size) const;
  std::uint32_t Place(std::string_view text);
  Entry EntryOf(const Slot& slot) const {
    return {Text(slot.offset, slot.nameSize), Text(slot.versionOffset, slot.versionSize)};
  }
  // The index cell of `name`: holding it, or the empty cell where it would go.
  std::size_t Cell(std::string_view name) const;
  void Grow();
  void Rebuild(std::size_t cells);

  std::shared_ptr<const std::string> shared_;
  std::string own_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> index_;
  std::size_t erased_ = 0;
  std::size_t deletedCells_ = 0;

 public:
  class Iterator {
   public:
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    Entry operator*() const { return table_->EntryOf(*slot_); }
    Iterator& operator++() {
      ++slot_;
      Skip();
      return *this;
    }
    bool operator==(const Iterator& other) const { return slot_ == other.slot_; }

   private:
    friend class VersionTable;
    Iterator(const VersionTable* table, const Slot* slot, const Slot* end)
        : table_(table), slot_(slot), end_(end) {
      Skip();
    }
    void Skip() {
      while (slot_ != end_ && slot_->versionSize == kErased)
        ++slot_;
    }
    const VersionTable* table_;
    const Slot* slot_;
    const Slot* end_;
  };
};

inline VersionTable::Iterator VersionTable::begin() const {
  return {this, slots_.data(), slots_.data() + slots_.size()};
}
inline VersionTable::Iterator VersionTable::end() const {
  return {this, slots_.data() + slots_.size(), slots_.data() + slots_.size()};
}

// The text split as the download channel's lines: every CR removed, split at LF, empty pieces kept.
std::vector<std::string> SplitLines(std::string_view text);
// One list line: none (silently) for an empty line; none with a warning for a line without "#", with
// an empty name, or longer than kMaxVersionLineBytes.
std::optional<VersionEntry> ParseVersionLine(std::string_view line);
// The same as views into the line.
std::optional<VersionTable::Entry> ParseVersionLineView(std::string_view line);
// Calls `each` with every line of `text` (split at LF, every CR left out... as SplitLines), without
// making the lines; a line that holds a CR is handed over as a text of its own.
void ForEachLine(std::string_view text, const std::function<void(std::string_view line)>& each);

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

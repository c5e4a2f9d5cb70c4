#include "hotupdate/version_lists.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/log.h"

namespace hotupdate {

std::string_view VersionTable::Text(std::uint32_t offset, std::uint32_t size) const {
  const std::size_t sharedSize = shared_ ? shared_->size() : 0;
  if (offset < sharedSize) return std::string_view(*shared_).substr(offset, size);
  return std::string_view(own_).substr(offset - sharedSize, size);
}

std::uint32_t VersionTable::Place(std::string_view text) {
  const std::size_t sharedSize = shared_ ? shared_->size() : 0;
  // A view into the shared text is kept where it is.
  if (shared_ && !text.empty() && text.data() >= shared_->data() &&
      text.data() + text.size() <= shared_->data() + sharedSize)
    return static_cast<std::uint32_t>(text.data() - shared_->data());
  if (sharedSize + own_.size() + text.size() > 0xFFFFFFF0u)
    throw std::length_error("version table too large");
  const auto offset = static_cast<std::uint32_t>(sharedSize + own_.size());
  own_.append(text);
  return offset;
}

std::size_t VersionTable::Cell(std::string_view name) const {
  const std::uint64_t hash = std::hash<std::string_view>{}(name);
  // The hash spread over the cells by a multiplication (the cell count need not be a power of two).
  std::size_t cell = static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * index_.size()) >> 64);
  std::size_t firstDeleted = index_.size();
  for (;;) {
    const std::uint32_t held = index_[cell];
    if (held == kEmpty) return firstDeleted < index_.size() ? firstDeleted : cell;
    if (held == kDeleted) {
      if (firstDeleted == index_.size()) firstDeleted = cell;
    } else if (Text(slots_[held - 1].offset, slots_[held - 1].nameSize) == name) {
      return cell;
    }
    if (++cell == index_.size()) cell = 0;
  }
}

void VersionTable::Rebuild(std::size_t cells) {
  index_.assign(cells, kEmpty);
  deletedCells_ = 0;
  for (std::size_t k = 0; k < slots_.size(); ++k)
    if (slots_[k].versionSize != kErased)
      index_[Cell(Text(slots_[k].offset, slots_[k].nameSize))] = static_cast<std::uint32_t>(k + 1);
}

void VersionTable::Grow() {
  // At most three quarters of the cells in use (deleted ones count), so a probe ends after a few cells.
  const std::size_t used = Size() + deletedCells_;
  if ((used + 1) * 4 <= index_.size() * 3) return;
  Rebuild(std::max<std::size_t>(16, Size() * 2));
}

void VersionTable::Reserve(std::size_t count) {
  slots_.reserve(count);
  if (count * 10 > index_.size() * 7) Rebuild(count * 10 / 7 + 16);
}

void VersionTable::Set(std::string_view name, std::string_view version) {
  if (!index_.empty()) {
    const std::size_t cell = Cell(name);
    const std::uint32_t held = index_[cell];
    if (held != kEmpty && held != kDeleted) {
      Slot& slot = slots_[held - 1];
      slot.versionOffset = Place(version);
      slot.versionSize = static_cast<std::uint32_t>(version.size());
      return;
    }
  }
  Grow();
  Slot slot;
  slot.offset = Place(name);
  slot.nameSize = static_cast<std::uint32_t>(name.size());
  slot.versionOffset = Place(version);
  slot.versionSize = static_cast<std::uint32_t>(version.size());
  slots_.push_back(slot);
  const std::size_t cell = Cell(name);
  if (index_[cell] == kDeleted) --deletedCells_;
  index_[cell] = static_cast<std::uint32_t>(slots_.size());
}

void VersionTable::Erase(std::string_view name) {
  if (index_.empty()) return;
  const std::size_t cell = Cell(name);
  const std::uint32_t held = index_[cell];
  if (held == kEmpty || held == kDeleted) return;
  slots_[held - 1].versionSize = kErased;
  index_[cell] = kDeleted;
  ++deletedCells_;
  ++erased_;
  // A table that mostly erases is packed again, so its order stays and its slots stay few.
  if (erased_ * 2 > slots_.size() && slots_.size() > 64) {
    std::vector<Slot> live;
    live.reserve(slots_.size() - erased_);
    for (const Slot& slot : slots_)
      if (slot.versionSize != kErased) live.push_back(slot);
    slots_ = std::move(live);
    erased_ = 0;
    Rebuild(slots_.size() * 2 + 16);
  }
}

std::optional<std::string_view> VersionTable::Find(std::string_view name) const {
  if (index_.empty()) return std::nullopt;
  const std::uint32_t held = index_[Cell(name)];
  if (held == kEmpty || held == kDeleted) return std::nullopt;
  const Slot& slot = slots_[held - 1];
  return Text(slot.versionOffset, slot.versionSize);
}

bool VersionTable::operator==(const VersionTable& other) const {
  if (Size() != other.Size()) return false;
  auto mine = begin();
  for (auto theirs = other.begin(); theirs != other.end(); ++theirs, ++mine)
    if ((*mine).name != (*theirs).name || (*mine).version != (*theirs).version) return false;
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  // Starts with one empty line, so empty text gives one empty piece and "a\n" gives "a" and "".
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

std::optional<VersionEntry> ParseVersionLine(std::string_view line) {
  auto entry = ParseVersionLineView(line);
  if (!entry) return std::nullopt;
  return VersionEntry{std::string(entry->name), std::string(entry->version)};
}

void ForEachLine(std::string_view text, const std::function<void(std::string_view line)>& each) {
  std::string withoutReturns;
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.find('\r') == std::string_view::npos) {
      each(line);
    } else {
      withoutReturns.assign(line);
      std::erase(withoutReturns, '\r');
      each(withoutReturns);
    }
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

std::optional<VersionTable::Entry> ParseVersionLineView(std::string_view line) {
  if (line.empty()) return std::nullopt;
  if (line.size() > kMaxVersionLineBytes) {
    engine::log::Warning("hot update: a version list line of {} bytes is skipped (at most {})", line.size(),
                         kMaxVersionLineBytes);
    return std::nullopt;
  }
  auto hash = line.find('#');
  if (hash == std::string_view::npos || hash == 0) {
    engine::log::Warning("hot update: version list line without a name and '#' skipped: {}", line);
    return std::nullopt;
  }
  std::string_view rest = line.substr(hash + 1);
  return VersionTable::Entry{line.substr(0, hash), rest.substr(0, rest.find('#'))};
}

bool IsContainKey(const std::vector<std::string>& list, std::string_view line) {
  // An empty list matches everything, which is why IsSelected tests for emptiness before each
  // call.
  if (list.empty()) return true;
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& item) { return line.find(item) != std::string_view::npos; });
}

bool IsSelected(std::string_view line, const std::vector<std::string>& expect,
                const std::vector<std::string>& exclude) {
  if (expect.empty() && exclude.empty()) return true;
  // A match here wins over the exclude list. With expect {a} and exclude {b}, the line "ab" is
  // selected, and so is "c", because it is not excluded; "b" is not.
  if (!expect.empty() && IsContainKey(expect, line)) return true;
  return !exclude.empty() && !IsContainKey(exclude, line);
}

bool IsSha256Version(std::string_view version) {
  return version.size() == 64 &&
         std::all_of(version.begin(), version.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The empty text returned on failure never equals a 64-digit version, so BytesMatchVersion then
  // reports a mismatch.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

bool BytesMatchVersion(std::span<const std::uint8_t> bytes, std::string_view version) {
  return !IsSha256Version(version) || DigestMatchesVersion(Sha256Hex(bytes), version);
}

bool DigestMatchesVersion(std::string_view sha256, std::string_view version) {
  if (!IsSha256Version(version)) return true;
  std::string expected(version);
  std::transform(expected.begin(), expected.end(), expected.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return sha256 == expected;
}

}  // namespace hotupdate

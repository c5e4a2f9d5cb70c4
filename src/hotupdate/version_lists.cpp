#include "hotupdate/version_lists.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

#include "engine/log.h"

namespace hotupdate {

void VersionTable::Set(const std::string& name, const std::string& version) {
  auto [it, added] = index_.try_emplace(name, entries_.size());
  if (added)
    entries_.push_back({name, version});
  else
    entries_[it->second].version = version;
}

void VersionTable::Erase(const std::string& name) {
  auto it = index_.find(name);
  if (it == index_.end()) return;
  const std::size_t erased = it->second;
  index_.erase(it);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(erased));
  for (auto& [_, position] : index_)
    if (position > erased) --position;
}

const std::string* VersionTable::Find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[it->second].version;
}

std::vector<std::string> SplitLines(std::string_view text) {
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
  return VersionEntry{std::string(line.substr(0, hash)), std::string(rest.substr(0, rest.find('#')))};
}

bool IsContainKey(const std::vector<std::string>& list, std::string_view line) {
  if (list.empty()) return true;
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& item) { return line.find(item) != std::string_view::npos; });
}

bool IsSelected(std::string_view line, const std::vector<std::string>& expect,
                const std::vector<std::string>& exclude) {
  if (expect.empty() && exclude.empty()) return true;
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

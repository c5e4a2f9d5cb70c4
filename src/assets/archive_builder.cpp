#include "assets/archive_builder.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <ctime>

#include "engine/archive_names.h"

namespace assets {

using engine::ArchiveAssetKind;

namespace {

// Every entry gets this time (1980-01-01 00:00, the first the ZIP format can say) and these
// attributes, so that where and when a file was packed never shows in the archive's bytes.
constexpr zip_uint16_t kDosTime = 0;
// The format packs years since 1980 from bit 9, the month from bit 5 and the day from bit 0,
// giving 33 here.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
// The Unix mode sits in the upper 16 bits: a regular file, readable by all and writable by its
// owner.
constexpr zip_uint32_t kUnixFileMode = 0100644u << 16;

// kDosDate and kDosTime as the time_t that libzip keeps for an entry. libzip turns a DOS date into one
// with mktime, which reads the time zone again on every call (a file lookup each time): worked out once,
// the entries are stamped with the same value without it.
time_t EntryTime() {
  static const time_t time = [] {
    std::tm local{};
    local.tm_year = 1980 - 1900 + (kDosDate >> 9);
    local.tm_mon = ((kDosDate >> 5) & 0xF) - 1;
    local.tm_mday = kDosDate & 0x1F;
    local.tm_hour = kDosTime >> 11;
    local.tm_min = (kDosTime >> 5) & 0x3F;
    local.tm_sec = (kDosTime & 0x1F) * 2;
    local.tm_isdst = -1;
    return std::mktime(&local);
  }();
  return time;
}

// Compressed images and clips gain nothing from deflate.
bool Compressible(ArchiveAssetKind kind, std::string_view bytes) {
  if (kind == ArchiveAssetKind::Texture) return false;
  return !bytes.starts_with("OggS");
}

}  // namespace

bool HasControlCharacter(std::string_view text) {
  // The unsigned parameter matters: as signed chars, UTF-8 bytes from 0x80 up would be negative
  // and count as control characters.
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Every check comes before the move into the map, so a refused asset leaves the builder unchanged.
bool ArchiveBuilder::Add(std::string name, ArchiveAssetKind kind, std::string bytes,
                         std::vector<SubAsset> subs, std::string& error) {
  if (name.empty() || name.size() > engine::ArchiveLimits::kMaxNameBytes || HasControlCharacter(name)) {
    error = fmt::format("asset name '{}' is not valid", name);
    return false;
  }
  if (items_.contains(name)) {
    error = fmt::format("asset name '{}' is taken", name);
    return false;
  }
  items_.emplace(std::move(name), Item{kind, std::move(bytes), std::move(subs)});
  return true;
}

std::optional<std::vector<std::uint8_t>> ArchiveBuilder::Build(std::string& error) const {
  // Entry names are made from positions, not from asset names, so no asset name can become an
  // awkward path for a ZIP tool that extracts the archive.
  engine::ArchiveIndex index;
  struct Entry {
    std::string name;
    const std::string* bytes;
    ArchiveAssetKind kind;
  };
  std::vector<Entry> entries;
  std::size_t position = 0;
  for (const auto& [name, item] : items_) {
    engine::ArchiveAssetRecord record{name, item.kind, engine::ArchiveEntryName(position), {}};
    entries.push_back({record.entry, &item.bytes, item.kind});
    for (std::size_t s = 0; s < item.subs.size(); ++s) {
      engine::ArchiveSubAsset sub = item.subs[s].record;
      if (sub.kind != ArchiveAssetKind::Sprite) {
        sub.entry = engine::ArchiveEntryName(position, s);
        entries.push_back({sub.entry, &item.subs[s].bytes, sub.kind});
      } else {
        sub.entry.clear();
      }
      record.subAssets.push_back(std::move(sub));
    }
    index.assets.push_back(std::move(record));
    ++position;
  }
  std::string indexText = engine::WriteArchiveIndex(index);

  zip_error_t zipError;
  zip_error_init(&zipError);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &zipError);
  if (!target) {
    error = fmt::format("cannot build an archive: {}", zip_error_strerror(&zipError));
    zip_error_fini(&zipError);
    return std::nullopt;
  }
  zip_source_keep(target);
  zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &zipError);
  if (!zip) {
    error = fmt::format("cannot build an archive: {}", zip_error_strerror(&zipError));
    zip_error_fini(&zipError);
    zip_source_free(target);
    return std::nullopt;
  }
  zip_error_fini(&zipError);

  auto fail = [&](std::string_view what) {
    error = fmt::format("cannot build an archive: {}: {}", what, zip_strerror(zip));
    zip_discard(zip);
    zip_source_free(target);
    return std::nullopt;
  };
  auto add = [&](const std::string& entry, const std::string& bytes, bool compress) -> bool {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    if (!source) return false;
    zip_int64_t at = zip_file_add(zip, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (at < 0) {
      zip_source_free(source);
      return false;
    }
    auto i = static_cast<zip_uint64_t>(at);
    return zip_set_file_compression(zip, i, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, compress ? 9 : 0) ==
               0 &&
           zip_file_set_mtime(zip, i, EntryTime(), 0) == 0 &&
           zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, kUnixFileMode) == 0;
  };
  if (!add(std::string(engine::kArchiveIndexEntry), indexText, true)) return fail("index");
  for (const auto& entry : entries)
    if (!add(entry.name, *entry.bytes, Compressible(entry.kind, *entry.bytes))) return fail(entry.name);
  if (zip_close(zip) != 0) return fail("close");

  std::vector<std::uint8_t> bytes;
  if (zip_source_open(target) != 0) {
    error = "cannot read the built archive";
    zip_source_free(target);
    return std::nullopt;
  }
  std::uint8_t chunk[65536];
  for (;;) {
    zip_int64_t got = zip_source_read(target, chunk, sizeof chunk);
    if (got < 0) {
      error = "cannot read the built archive";
      zip_source_close(target);
      zip_source_free(target);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  zip_source_close(target);
  zip_source_free(target);
  return bytes;
}

}  // namespace assets

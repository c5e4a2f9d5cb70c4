#pragma once
// Lies told by a ZIP file's headers: a real archive whose local header and central directory entry of
// one entry declare other sizes than its bytes have, as a hostile file would.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace assetstest {

struct DeclaredSizes {
  std::optional<std::uint32_t> size;            // uncompressed
  std::optional<std::uint32_t> compressedSize;  // as stored
};

inline void PutLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

inline std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Rewrites the sizes `entry` declares, in its central directory entry and its local header, and returns
// the sizes it declared before. Nothing when the ZIP has no entry of that name.
inline std::optional<DeclaredSizes> DeclareSizes(std::string& zip, std::string_view entry,
                                                 DeclaredSizes sizes) {
  constexpr std::string_view kCentral("PK\1\2", 4);
  for (std::size_t at = zip.find(kCentral); at != std::string::npos; at = zip.find(kCentral, at + 4)) {
    if (at + 46 > zip.size()) return std::nullopt;
    std::size_t nameLength = LittleEndian(zip, at + 28, 2);
    if (std::string_view(zip).substr(at + 46, nameLength) != entry) continue;
    std::size_t local = LittleEndian(zip, at + 42, 4);
    DeclaredSizes before{LittleEndian(zip, at + 24, 4), LittleEndian(zip, at + 20, 4)};
    if (sizes.compressedSize) {
      PutLittleEndian32(zip, at + 20, *sizes.compressedSize);
      PutLittleEndian32(zip, local + 18, *sizes.compressedSize);
    }
    if (sizes.size) {
      PutLittleEndian32(zip, at + 24, *sizes.size);
      PutLittleEndian32(zip, local + 22, *sizes.size);
    }
    return before;
  }
  return std::nullopt;
}

// Rewrites the CRC-32 `entry` declares, in both headers. False when the ZIP has no entry of that name.
inline bool DeclareCrc(std::string& zip, std::string_view entry, std::uint32_t crc) {
  constexpr std::string_view kCentral("PK\1\2", 4);
  for (std::size_t at = zip.find(kCentral); at != std::string::npos; at = zip.find(kCentral, at + 4)) {
    if (at + 46 > zip.size()) return false;
    std::size_t nameLength = LittleEndian(zip, at + 28, 2);
    if (std::string_view(zip).substr(at + 46, nameLength) != entry) continue;
    std::size_t local = LittleEndian(zip, at + 42, 4);
    PutLittleEndian32(zip, at + 16, crc);
    PutLittleEndian32(zip, local + 14, crc);
    return true;
  }
  return false;
}

}  // namespace assetstest

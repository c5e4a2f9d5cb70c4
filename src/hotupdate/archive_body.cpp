/*
 * Collects a download's pieces in a vector and moves them to a staged file once the next piece
 * would take them past the bound. From then on each piece is hashed and written in the same call,
 * so the digest covers the bytes in arrival order.
 */
#include "hotupdate/archive_body.h"

#include <utility>

namespace hotupdate {

ArchiveBody::ArchiveBody(std::filesystem::path place) : place_(std::move(place)) {}

ArchiveBody::~ArchiveBody() {
  if (digest_) EVP_MD_CTX_free(digest_);
}

bool ArchiveBody::Append(std::span<const std::uint8_t> piece) {
  size_ += piece.size();
  // Exactly 1048576 bytes still stay in memory; one more moves everything.
  if (!file_.IsOpen() && memory_.size() + piece.size() <= kInMemoryBytes) {
    memory_.insert(memory_.end(), piece.begin(), piece.end());
    return true;
  }
  if (!file_.IsOpen()) {
    // Past the bound: what is in memory goes first, and the memory is given back.
    digest_ = EVP_MD_CTX_new();
    if (!digest_ || EVP_DigestInit_ex(digest_, EVP_sha256(), nullptr) != 1) {
      error_ = "no SHA-256 digest";
      return false;
    }
    if (!file_.Open(place_, error_)) return false;
    std::vector<std::uint8_t> held = std::exchange(memory_, {});
    // With 1000000 held and a 100000-byte piece, size_ goes 1100000, 100000, then 1100000 again.
    size_ -= held.size();  // counted once already
    if (!Append(held)) return false;
  }
  EVP_DigestUpdate(digest_, piece.data(), piece.size());
  return file_.Write({reinterpret_cast<const char*>(piece.data()), piece.size()}, error_);
}

std::string ArchiveBody::FileSha256() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Finalising ends the digest, so call this once, after the last Append.
  if (!digest_ || EVP_DigestFinal_ex(digest_, digest, &length) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace hotupdate

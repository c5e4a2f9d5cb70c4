#pragma once
// An archive's body as it arrives: held in memory up to kInMemoryBytes, and from there on written to a
// temporary file beside its place (engine::StagedFile), which the saves then adopt as it is. So a fetch
// holds a bounded number of bytes whatever the archive's size, and a large archive ahead of one that
// arrives slowly waits on disk, not in memory. The SHA-256 of a body that went to its file is taken as it
// is written (the file is never read again); one that stayed in memory is checked off the main thread
// (DigestChecks) like any other. Main thread only.

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/file_io.h"

namespace hotupdate {

class ArchiveBody {
 public:
  static constexpr std::size_t kInMemoryBytes = std::size_t{1} << 20;

  explicit ArchiveBody(std::filesystem::path place);
  ~ArchiveBody();
  ArchiveBody(const ArchiveBody&) = delete;
  ArchiveBody& operator=(const ArchiveBody&) = delete;

  // False when the piece cannot be written to the file (Error() says why); the file is gone then.
  bool Append(std::span<const std::uint8_t> piece);
  bool InFile() const { return file_.IsOpen(); }
  // The bytes held in memory now, and every byte appended so far (in memory or in the file).
  std::size_t HeldBytes() const { return memory_.size(); }
  std::uint64_t Size() const { return size_; }
  const std::string& Error() const { return error_; }
  // The SHA-256 (lower-case hex) of what went to the file; only when InFile().
  std::string FileSha256();

  std::vector<std::uint8_t> TakeBytes() { return std::move(memory_); }
  engine::StagedFile TakeFile() { return std::move(file_); }

 private:
  std::filesystem::path place_;
  std::vector<std::uint8_t> memory_;
  engine::StagedFile file_;
  EVP_MD_CTX* digest_ = nullptr;
  std::uint64_t size_ = 0;
  std::string error_;
};

}  // namespace hotupdate

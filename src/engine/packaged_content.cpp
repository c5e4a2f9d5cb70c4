#include "engine/packaged_content.h"

#include <zip.h>

#include <mutex>
#include <system_error>

#include "engine/file_io.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// A folder: each name confined in it (links that lead out refused), each file read bounded.
class FolderContent : public platform::PackagedContent {
 public:
  explicit FolderContent(fs::path folder) : folder_(std::move(folder)) {}

  std::optional<std::vector<std::uint8_t>> Read(std::string_view name, std::uint64_t maxBytes,
                                                std::string& error) const override {
    std::string refusal;
    const std::optional<fs::path> path = ConfinePath(folder_, name, refusal);
    if (!path) {
      error = refusal;
      return std::nullopt;
    }
    std::string problem;
    auto bytes = ReadFileBytesBounded(*path, maxBytes, problem);
    if (!bytes) error = Describe(name) + " " + problem;
    return bytes;
  }
  std::string Describe(std::string_view name) const override { return (folder_ / name).string(); }

 private:
  fs::path folder_;
};

// A zip archive, opened once. Its entries are found by their exact names, so no name can reach past the
// archive; the name is still checked as a folder's would be, so both forms refuse the same names.
class ZipContent : public platform::PackagedContent {
 public:
  // Takes ownership of the open archive; the destructor closes it with zip_discard, which writes
  // nothing back.
  ZipContent(fs::path archive, zip_t* zip) : archive_(std::move(archive)), zip_(zip) {}
  ~ZipContent() override { zip_discard(zip_); }

  std::optional<std::vector<std::uint8_t>> Read(std::string_view name, std::uint64_t maxBytes,
                                                std::string& error) const override {
    // libzip needs a terminated string, which a string_view does not promise.
    const std::string entry(name);
    // This also turns away the empty name, so entry.back() below has a character to read.
    if (!PlainName(name)) {
      // The quoted name stops at its first NUL; without one, find gives npos and the whole name is
      // shown.
      error = "name '" + std::string(name.substr(0, name.find('\0'))) + "' is not a relative path inside " +
              archive_.string();
      return std::nullopt;
    }
    std::lock_guard lock(mutex_);  // a zip_t is not to be shared between threads
    const zip_int64_t index = zip_name_locate(zip_, entry.c_str(), 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // A negative index must be caught before the cast to unsigned. libzip flags which stat fields
    // it filled in, so the size counts only when its bit is set. A trailing slash marks a folder
    // entry, which has no content to read.
    if (index < 0 || zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || entry.back() == '/') {
      error = Describe(name) + " cannot open the file: no such entry in the archive";
      return std::nullopt;
    }
    // Checked before the buffer is allocated, so a huge claimed size costs no memory.
    if (stat.size > maxBytes) {
      error = Describe(name) + " is longer than " + std::to_string(maxBytes) + " bytes";
      return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
      error = Describe(name) + " cannot read the file: " + zip_strerror(zip_);
      return std::nullopt;
    }
    // The size is the archive's claim: a longer body is cut off at one byte past it and refused.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.size) + 1);
    std::size_t done = 0;
    bool failed = false;
    // One zip_fread may return less than asked, so it repeats until the end, an error or a full
    // buffer. For a claimed size of 10 the buffer holds 11: a body of 10 ends with done at 10 and
    // passes, one of 7 stops at 7, and a longer one fills all 11; the last two are refused. An
    // empty entry passes with no bytes.
    while (done < bytes.size()) {
      const zip_int64_t got = zip_fread(file, bytes.data() + done, bytes.size() - done);
      failed = got < 0;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    zip_fclose(file);
    if (failed || done != stat.size) {
      error = Describe(name) + " cannot read the file: the entry is damaged";
      return std::nullopt;
    }
    // Drops the spare byte that was there to detect an overlong body.
    bytes.resize(done);
    return bytes;
  }
  std::string Describe(std::string_view name) const override {
    return archive_.string() + "!" + std::string(name);
  }

 private:
  // Refuses absolute names, backslashes, NULs and any segment that is exactly "..". So "a/../b"
  // fails while "a..b" passes.
  static bool PlainName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
      return false;
    for (std::size_t start = 0; start <= name.size();) {
      const std::size_t end = std::min(name.find('/', start), name.size());
      if (name.substr(start, end - start) == "..") return false;
      // After the last segment end equals the size, so start becomes size + 1 and the loop ends.
      start = end + 1;
    }
    return true;
  }

  fs::path archive_;
  mutable std::mutex mutex_;  // guards zip_
  zip_t* zip_;
};

// What a location that cannot be read as either form answers.
class MissingContent : public platform::PackagedContent {
 public:
  MissingContent(fs::path location, std::string reason)
      : location_(std::move(location)), reason_(std::move(reason)) {}
  std::optional<std::vector<std::uint8_t>> Read(std::string_view name, std::uint64_t,
                                                std::string& error) const override {
    error = Describe(name) + " cannot open the file: " + reason_;
    return std::nullopt;
  }
  std::string Describe(std::string_view name) const override { return (location_ / name).string(); }

 private:
  fs::path location_;
  std::string reason_;
};

}  // namespace

std::unique_ptr<platform::PackagedContent> OpenPackagedContent(const fs::path& location) {
  std::error_code ec;
  // The error_code overload does not throw; a failed query yields a status that counts as not
  // existing.
  const fs::file_status status = fs::status(location, ec);
  // FolderContent only stores the path here, so a missing location is accepted and each Read
  // reports its own failure.
  if (fs::is_directory(status) || !fs::exists(status)) return std::make_unique<FolderContent>(location);
  if (!fs::is_regular_file(status))
    return std::make_unique<MissingContent>(location, "the package is neither a folder nor an archive");
  int code = 0;
  zip_t* zip = zip_open(location.c_str(), ZIP_RDONLY, &code);
  if (!zip) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The message is copied into reason before zip_error_fini releases the error that owns it.
    std::string reason =
        std::string("the package is not a readable zip archive (") + zip_error_strerror(&error) + ")";
    zip_error_fini(&error);
    return std::make_unique<MissingContent>(location, reason);
  }
  return std::make_unique<ZipContent>(location, zip);
}

}  // namespace engine

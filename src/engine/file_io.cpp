#include "engine/file_io.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "engine/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

std::string SystemError(const fs::path& path, std::string_view doing, int code) {
  return "cannot " + std::string(doing) + " " + Quoted(path) + ": " + std::strerror(code);
}

const char* KindOfNonRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// Reads a regular file of at most `maxBytes` into `out` (a std::string or a byte vector).
template <typename Buffer>
bool ReadInto(const fs::path& path, std::uint64_t maxBytes, Buffer& out, std::string& error,
              std::atomic<float>* progress, float progressScale) {
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer; the kind is checked before any read.
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    error = "cannot open the file";
    return false;
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) {
    error = std::string("cannot read the file: ") + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = std::string("is ") + KindOfNonRegular(info.st_mode) + ", not a regular file";
    return false;
  }
  auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes) {
    error = "is longer than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  // A file that grows while it is read is still bounded: at most one byte past the limit is taken.
  out.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  for (;;) {
    if (done == out.size()) {
      if (out.size() > maxBytes) {
        error = "is longer than " + std::to_string(maxBytes) + " bytes";
        return false;
      }
      out.resize(out.size() + 1);  // room to see whether the file ends where its size said
    }
    std::size_t want = std::min(kChunk, out.size() - done);
    ssize_t got = ::read(file.fd, out.data() + done, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = std::string("cannot read the file: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
    if (progress && size > 0)
      progress->store(progressScale * static_cast<float>(std::min<std::uint64_t>(done, size)) /
                      static_cast<float>(size));
  }
  out.resize(done);
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Creates (`flags` says how) and fills a file, synced to disk; 0 or the failing step's errno.
int WriteAndSync(const fs::path& path, std::string_view bytes, int flags) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  if (fd < 0) return errno;
  int failure = (WriteAll(fd, bytes) && ::fsync(fd) == 0) ? 0 : errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  return failure;
}

}  // namespace

std::optional<std::string> ReadFileBounded(const fs::path& path, std::uint64_t maxBytes, std::string& error) {
  std::string text;
  if (!ReadInto(path, maxBytes, text, error, nullptr, 1.0f)) return std::nullopt;
  return text;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytesBounded(const fs::path& path, std::uint64_t maxBytes,
                                                              std::string& error,
                                                              std::atomic<float>* progress,
                                                              float progressScale) {
  std::vector<std::uint8_t> bytes;
  if (!ReadInto(path, maxBytes, bytes, error, progress, progressScale)) return std::nullopt;
  return bytes;
}

bool SyncFolder(const fs::path& folder, std::string& error) {
  Fd dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0 || ::fsync(dir.fd) != 0) {
    error = SystemError(folder, "sync the folder", errno);
    return false;
  }
  return true;
}

bool WriteFileSynced(const fs::path& path, std::string_view bytes, std::string& error) {
  if (int failure = WriteAndSync(path, bytes, O_TRUNC); failure != 0) {
    error = SystemError(path, "write", failure);
    return false;
  }
  return true;
}

bool SwapInFolder(const fs::path& staged, const fs::path& target, std::string& error) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(target, ec))) {
    if (::rename(staged.c_str(), target.c_str()) != 0) {
      error = "cannot move " + Quoted(staged) + " to " + Quoted(target) + ": " + std::strerror(errno);
      return false;
    }
  } else if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      error = "cannot exchange " + Quoted(staged) + " and " + Quoted(target) + ": " + std::strerror(errno);
      return false;
    }
    // No exchange here: the old folder goes aside, the new one in, and the old one where the new one was.
    fs::path aside = staged;
    aside += ".old";
    if (::rename(target.c_str(), aside.c_str()) != 0) {
      error = "cannot move " + Quoted(target) + " aside: " + std::strerror(errno);
      return false;
    }
    if (::rename(staged.c_str(), target.c_str()) != 0) {
      error = "cannot move " + Quoted(staged) + " to " + Quoted(target) + ": " + std::strerror(errno);
      ::rename(aside.c_str(), target.c_str());
      return false;
    }
    ::rename(aside.c_str(), staged.c_str());
  }
  // The swap has happened; a folder that cannot be synced does not undo it.
  std::string unsynced;
  SyncFolder(target.has_parent_path() ? target.parent_path() : fs::path("."), unsynced);
  return true;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, std::string& error) {
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot create the folder " + Quoted(folder) + ": " + ec.message();
    return false;
  }
  // A name of our own per write, so two writers of the same file never share a temporary file.
  std::random_device random;
  fs::path temporary = folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(random()));
  int failure = WriteAndSync(temporary, bytes, O_EXCL);
  if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    error = SystemError(path, "write", failure);
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself is only durable once the folder's entry is on disk.
  return SyncFolder(folder, error);
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  std::string error;
  if (WriteFileAtomically(path, bytes, error)) return true;
  log::Error("{}", error);
  return false;
}

bool PathIsInside(const fs::path& folder, const fs::path& path) {
  auto [folderEnd, pathIt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  if (folderEnd == folder.end()) return true;
  // "a/b/" iterates with a last empty element: a folder written with a trailing slash still holds its files.
  return std::next(folderEnd) == folder.end() && folderEnd->empty();
}

std::optional<fs::path> ConfinePath(const fs::path& root, std::string_view name, std::string& error) {
  if (name.empty() || name.find('\0') != std::string_view::npos ||
      name.find('\\') != std::string_view::npos) {
    error = "name '" + std::string(name.substr(0, name.find('\0'))) + "' is not a relative path";
    return std::nullopt;
  }
  fs::path relative{std::string(name)};
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
    error = "name '" + std::string(name) + "' is absolute";
    return std::nullopt;
  }
  for (const auto& part : relative)
    if (part == "..") {
      error = "name '" + std::string(name) + "' leaves " + Quoted(root);
      return std::nullopt;
    }
  std::error_code ec;
  fs::path base = fs::weakly_canonical(root.empty() ? fs::path(".") : root, ec);
  if (ec) {
    error = "folder " + Quoted(root) + " cannot be resolved: " + ec.message();
    return std::nullopt;
  }
  // weakly_canonical follows every link of the part that exists, so a link pointing out shows here.
  fs::path full = fs::weakly_canonical(base / relative, ec);
  if (ec) {
    error = "name '" + std::string(name) + "' cannot be resolved: " + ec.message();
    return std::nullopt;
  }
  if (!PathIsInside(base, full)) {
    error = "name '" + std::string(name) + "' leads out of " + Quoted(root) + " through a link";
    return std::nullopt;
  }
  return full;
}

std::optional<fs::path> ConfinedPath(const fs::path& root, std::string_view name, std::string_view what) {
  std::string error;
  auto path = ConfinePath(root, name, error);
  if (!path) log::Error("{} refused: {}", what, error);
  return path;
}

}  // namespace engine

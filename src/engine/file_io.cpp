#include "engine/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "engine/joining_thread.h"
#include "engine/log.h"
#include "platform/system_calls.h"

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
    error = std::string("cannot open the file: ") + std::strerror(errno);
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

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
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

// Creates (`flags` says how) and fills a file, synced to disk unless the caller syncs it with others;
// 0 or the failing step's errno.
int WriteAndSync(const fs::path& path, std::string_view bytes, int flags, bool sync = true) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  if (fd < 0) return errno;
  int failure = (WriteAll(fd, bytes) && (!sync || ::fsync(fd) == 0)) ? 0 : errno;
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

bool WriteFilesSynced(const std::vector<FileBytes>& files, std::string& error, std::size_t& failed) {
  failed = files.size();
  if (files.size() < StagedFiles::kManyFiles) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!WriteFileSynced(files[i].path, files[i].bytes, error)) {
        failed = i;
        return false;
      }
    }
    return true;
  }
  // Opened first: syncfs reports the write-back errors met since this descriptor was opened.
  const fs::path folder = FolderOf(files.front().path);
  Fd syncer{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (syncer.fd < 0) {
    error = SystemError(folder, "open the folder", errno);
    return false;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (int failure = WriteAndSync(files[i].path, files[i].bytes, O_TRUNC, false); failure != 0) {
      error = SystemError(files[i].path, "write", failure);
      failed = i;
      return false;
    }
  }
  if (const int failure = platform::SyncFileSystem(syncer.fd); failure != ENOSYS) {
    if (failure == 0) return true;
    error = SystemError(folder, "sync the files of", failure);
    return false;
  }
  // Without a sync of the file system, each file is synced on its own: a descriptor opened afterwards
  // still reports a write-back error the file met since the writes.
  for (std::size_t i = 0; i < files.size(); ++i) {
    Fd file{::open(files[i].path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (file.fd < 0 || ::fsync(file.fd) != 0) {
      error = SystemError(files[i].path, "write", errno);
      failed = i;
      return false;
    }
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
  } else if (const int exchange = platform::ExchangePaths(staged.c_str(), target.c_str()); exchange != 0) {
    if (exchange != ENOSYS) {
      error = "cannot exchange " + Quoted(staged) + " and " + Quoted(target) + ": " + std::strerror(exchange);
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

namespace {

// A name of our own per staged file beside `path`, so two writers of the same file never share one.
fs::path TemporaryBeside(const fs::path& folder, const fs::path& path) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  return folder / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                   std::to_string(random()));
}

// The process that wrote a temporary file named by TemporaryBeside, or 0 for any other name.
pid_t WriterOfTemporary(const std::string& name) {
  if (name.empty() || name.front() != '.') return 0;
  const std::size_t mark = name.rfind(".tmp-");
  if (mark == std::string::npos) return 0;
  const std::size_t dash = name.find('-', mark + 5);
  if (dash == std::string::npos || dash == mark + 5 || dash + 1 == name.size()) return 0;
  const auto digits = [&](std::size_t from, std::size_t to) {
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from),
                       name.begin() + static_cast<std::ptrdiff_t>(to),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  if (dash - (mark + 5) > 9 || !digits(mark + 5, dash) || !digits(dash + 1, name.size())) return 0;
  return static_cast<pid_t>(std::stol(name.substr(mark + 5, dash - (mark + 5))));
}

}  // namespace

StagedFiles::StagedFiles(StagedFiles&& other) noexcept : files_(std::exchange(other.files_, {})) {}

StagedFiles& StagedFiles::operator=(StagedFiles&& other) noexcept {
  if (this != &other) {
    Discard();
    files_ = std::exchange(other.files_, {});
  }
  return *this;
}

StagedFiles::~StagedFiles() {
  Discard();
}

void StagedFiles::Discard() {
  for (File& file : files_) {
    if (file.fd >= 0) ::close(file.fd);
    ::unlink(file.temporary.c_str());
  }
  files_.clear();
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void StagedFile::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
  fd_ = -1;
}

bool StagedFile::Open(const fs::path& path, std::string& error) {
  Discard();
  const fs::path folder = FolderOf(path);
  target_ = path;
  bool madeFolder = false;
  // The folder is made only when the first open says it is missing: one system call less per file.
  for (int attempt = 0; attempt < 8; ++attempt) {
    temporary_ = TemporaryBeside(folder, path);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ >= 0) return true;
    const int code = errno;
    if (code == EEXIST) continue;
    if ((code == ENOENT || code == ENOTDIR) && !madeFolder) {
      madeFolder = true;
      std::error_code ec;
      fs::create_directories(folder, ec);
      if (ec) {
        error = "cannot create the folder " + Quoted(folder) + ": " + ec.message();
        return false;
      }
      continue;
    }
    error = SystemError(path, "write", code);
    return false;
  }
  error = SystemError(path, "write", EEXIST);
  return false;
}

bool StagedFile::Write(std::string_view bytes, std::string& error) {
  if (fd_ < 0) {
    error = SystemError(target_, "write", EBADF);
    return false;
  }
  if (!WriteAll(fd_, bytes)) {
    error = SystemError(target_, "write", errno);
    Discard();
    return false;
  }
  return true;
}

bool StagedFiles::Stage(const fs::path& path, std::string_view bytes, std::string& error) {
  StagedFile file;
  if (!file.Open(path, error) || !file.Write(bytes, error)) return false;
  Adopt(std::move(file));
  return true;
}

void StagedFiles::Adopt(StagedFile file) {
  files_.push_back({std::move(file.target_), std::move(file.temporary_), std::exchange(file.fd_, -1)});
}

bool StagedFiles::Commit(std::string& error) {
  if (files_.empty()) return true;
  std::vector<int> failures(files_.size(), 0);
  // Many files are made durable with one sync of their file system: a sync per file costs a journal
  // commit and a flush of the disk's cache each, which for a thousand small archives is most of the
  // time they take. Each file's own descriptor still tells whether its bytes made it: waiting on a range
  // already written costs no commit, and reports a write error that the sync of the whole file system
  // may not (older kernels report none there). Where that sync itself fails, each file is synced alone
  // to learn which of them failed.
  const bool syncedTogether = files_.size() >= kManyFiles && platform::SyncFileSystem(files_.front().fd) == 0;
  if (syncedTogether) {
    for (std::size_t i = 0; i < files_.size(); ++i)
      failures[i] = platform::SyncWrittenRange(files_[i].fd);
  } else {
    // Syncs from a few threads at once: the file system folds concurrent syncs into one journal commit,
    // where one after the other each would wait for its own.
    std::atomic<std::size_t> nextToSync{0};
    std::atomic<bool> syncFailed{false};
    auto syncSome = [&] {
      for (std::size_t i = nextToSync++; i < files_.size() && !syncFailed; i = nextToSync++) {
        if (::fsync(files_[i].fd) != 0) {
          failures[i] = errno;
          syncFailed = true;
        }
      }
    };
    constexpr std::size_t kSyncThreads = 4;
    std::vector<JoiningThread> helpers;
    for (std::size_t i = 1; i < std::min(kSyncThreads, files_.size()); ++i)
      helpers.emplace_back(syncSome);
    syncSome();
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (::close(files_[i].fd) != 0 && failures[i] == 0) failures[i] = errno;
    files_[i].fd = -1;
  }
  for (std::size_t i = 0; i < files_.size(); ++i)
    if (failures[i] != 0) {
      error = SystemError(files_[i].target, "write", failures[i]);
      Discard();
      return false;
    }
  std::vector<fs::path> folders;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (::rename(files_[i].temporary.c_str(), files_[i].target.c_str()) != 0) {
      error = SystemError(files_[i].target, "write", errno);
      files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(i));
      Discard();
      return false;
    }
    folders.push_back(FolderOf(files_[i].target));
  }
  files_.clear();
  // The renames themselves are only durable once each folder's entries are on disk.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const fs::path& folder : folders)
    if (!SyncFolder(folder, error)) return false;
  return true;
}

std::size_t RemoveStaleTemporaries(const fs::path& folder, std::size_t maxEntries) {
  std::size_t removed = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (std::size_t seen = 0; !ec && it != fs::recursive_directory_iterator() && seen < maxEntries;
       it.increment(ec), ++seen) {
    const pid_t writer = WriterOfTemporary(it->path().filename().string());
    std::error_code kindError;
    if (writer <= 0 || writer == ::getpid() || it->symlink_status(kindError).type() != fs::file_type::regular)
      continue;
    // Only a process that is gone: ESRCH, not a refusal to look at another user's process.
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, std::string& error) {
  StagedFiles file;
  return file.Stage(path, bytes, error) && file.Commit(error);
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  std::string error;
  if (WriteFileAtomically(path, bytes, error)) return true;
  log::Error("{}", error);
  return false;
}

}  // namespace engine

/*
 * Wraps three Linux calls so that each reports 0 or an errno instead of -1, and can be made to act
 * as if absent. The flags in `forced` are filled once from the environment, and each wrapper asks
 * FallbackForced before it reaches the kernel. Two of the wrappers hand ENOSYS back for the caller
 * to work around, while SyncWrittenRange takes its fallback itself.
 */
#include "platform/system_calls.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

namespace {

constexpr std::size_t kCalls = static_cast<std::size_t>(SystemCall::kCount);
// In the order of SystemCall, since the enumerator is the index; a new call needs its name at the
// same place.
constexpr std::array<std::string_view, kCalls> kNames{"renameat2", "syncfs", "sync_file_range"};

std::array<std::atomic<bool>, kCalls> forced{};
std::once_flag environmentRead;

// The variable is read once, before the first answer. A name it does not know is reported on the error
// stream (the log sits above this folder) and forces nothing, so a typo is seen rather than half-applied.
void ReadEnvironment() {
  std::call_once(environmentRead, [] {
    const char* value = std::getenv("CLIENT_FORCE_FALLBACK");
    if (value == nullptr || *value == '\0') return;
    const std::optional<SystemCallSet> named = ParseFallbackList(value);
    if (!named) {
      std::fprintf(stderr,
                   "CLIENT_FORCE_FALLBACK names an unknown call: '%s' (known: renameat2, syncfs, "
                   "sync_file_range, all); no fallback is forced\n",
                   value);
      return;
    }
    for (std::size_t i = 0; i < kCalls; ++i)
      forced[i] = named->test(i);
  });
}

bool Refused(int code) {
  return code == ENOSYS || code == EINVAL || code == EOPNOTSUPP;
}

}  // namespace

std::string_view SystemCallName(SystemCall call) {
  return kNames[static_cast<std::size_t>(call)];
}

std::optional<SystemCallSet> ParseFallbackList(std::string_view list) {
  SystemCallSet named;
  if (list.empty()) return named;
  // Runs once more after the last comma: "syncfs," leaves an empty second name, which matches
  // nothing and so rejects the whole list.
  for (bool last = false; !last;) {
    const std::size_t comma = list.find(',');
    last = comma == std::string_view::npos;
    const std::string_view name = list.substr(0, comma);
    if (!last) list.remove_prefix(comma + 1);
    if (name == "all") {
      named.set();
      continue;
    }
    std::size_t i = 0;
    while (i < kCalls && kNames[i] != name)
      ++i;
    if (i == kCalls) return std::nullopt;
    named.set(i);
  }
  return named;
}

bool FallbackForced(SystemCall call) {
  ReadEnvironment();
  return forced[static_cast<std::size_t>(call)];
}

void ForceFallback(SystemCall call, bool on) {
  // The environment is read first, so that a later first read cannot overwrite the flag set here.
  ReadEnvironment();
  forced[static_cast<std::size_t>(call)] = on;
}

int ExchangePaths(const char* first, const char* second) {
  if (FallbackForced(SystemCall::kRenameExchange)) return ENOSYS;
#if defined(__ANDROID__) && __ANDROID_API__ < 30
  // Below API 30 the C library has no wrapper; the kernel has had the call since 3.15.
  const long result = ::syscall(__NR_renameat2, AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
#else
  const int result = ::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
#endif
  if (result == 0) return 0;
  return Refused(errno) ? ENOSYS : errno;
}

int SyncFileSystem(int fd) {
  if (FallbackForced(SystemCall::kSyncFileSystem)) return ENOSYS;
#if defined(__ANDROID__) && __ANDROID_API__ < 28
  const long result = ::syscall(__NR_syncfs, fd);
#else
  const int result = ::syncfs(fd);
#endif
  if (result == 0) return 0;
  return errno == ENOSYS ? ENOSYS : errno;
}

int SyncWrittenRange(int fd) {
  if (!FallbackForced(SystemCall::kSyncFileRange)) {
    // Offset 0 with length 0 covers the file from start to end; the three flags together wait for
    // writes under way, start the remaining ones and wait for those too.
    if (::sync_file_range(
            fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0)
      return 0;
    // A write error such as EIO goes straight back; only a refusal falls through to fdatasync.
    if (!Refused(errno)) return errno;
  }
  return ::fdatasync(fd) == 0 ? 0 : errno;
}

}  // namespace platform

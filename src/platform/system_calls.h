#pragma once
// The system calls the client uses that an older phone may lack, each with the fallback taken when the
// call is absent (the C library of the API level built for does not have it) or refused by the kernel
// (ENOSYS, or a file system that does not do it). Android gained them at these API levels:
//
//   renameat2 with RENAME_EXCHANGE   30     fallback: the caller moves the old folder aside first
//   syncfs                           28     fallback: the caller syncs each file on its own
//   sync_file_range                  26     fallback: fdatasync
//
// (aligned_alloc, also 28, is called nowhere: the path search maps its grids from zero pages and Asio is
// built with ASIO_DISABLE_STD_ALIGNED_ALLOC.)
//
// Each fallback can be forced, so the tests run the code paths an old phone takes: the environment
// variable CLIENT_FORCE_FALLBACK names the calls to treat as absent ("renameat2,syncfs", or "all"),
// read once at the first call; ForceFallback overrides it from a test.

#include <bitset>
#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

enum class SystemCall { kRenameExchange, kSyncFileSystem, kSyncFileRange, kCount };

// The name CLIENT_FORCE_FALLBACK uses for `call` ("renameat2", "syncfs", "sync_file_range").
std::string_view SystemCallName(SystemCall call);
// The calls named in `list` (comma-separated, "all" for every one), indexed by SystemCall; nothing when
// a name is unknown.
using SystemCallSet = std::bitset<static_cast<std::size_t>(SystemCall::kCount)>;
std::optional<SystemCallSet> ParseFallbackList(std::string_view list);

// True when the fallback of `call` is taken whatever the system offers.
bool FallbackForced(SystemCall call);
// Test hook: forces the fallback of `call` (or stops forcing it) for the rest of the process.
void ForceFallback(SystemCall call, bool forced);

// Exchanges the two paths in one step. 0 on success; an errno otherwise, ENOSYS when the system cannot
// exchange (absent, forced, or refused with EINVAL/EOPNOTSUPP by the file system) and the caller's own
// two-step move has to do.
int ExchangePaths(const char* first, const char* second);
// Writes back every file system buffer of the file system holding `fd`. 0 on success; an errno otherwise,
// ENOSYS when absent or forced (the caller then syncs each file).
int SyncFileSystem(int fd);
// Waits until the bytes of `fd` written so far are on disk, and reports a write error of them. 0 or an
// errno. Where sync_file_range is absent or forced, fdatasync does the same for the whole file.
int SyncWrittenRange(int fd);

}  // namespace platform

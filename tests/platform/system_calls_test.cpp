// The system calls an older phone lacks: the names the environment variable takes, the test hook, and each
// call's answer when its fallback is forced and when it is not.
#include "platform/system_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "support/temp_dir.h"

namespace {

using platform::SystemCall;
using platform::SystemCallSet;

SystemCallSet Set(std::initializer_list<SystemCall> calls) {
  SystemCallSet set;
  for (SystemCall call : calls)
    set.set(static_cast<std::size_t>(call));
  return set;
}

// Forces one call's fallback for the scope, then puts back what was in force before.
class Forced {
 public:
  Forced(SystemCall call, bool on) : call_(call), before_(platform::FallbackForced(call)) {
    platform::ForceFallback(call, on);
  }
  ~Forced() { platform::ForceFallback(call_, before_); }

 private:
  SystemCall call_;
  bool before_;
};

TEST(SystemCallsTest, TheFallbackListTakesKnownNamesAndAllAndRefusesTheRest) {
  struct Case {
    std::string list;
    std::optional<SystemCallSet> calls;
  };
  for (const Case& c : {
           Case{"", SystemCallSet{}},
           Case{"renameat2", Set({SystemCall::kRenameExchange})},
           Case{"syncfs,sync_file_range", Set({SystemCall::kSyncFileSystem, SystemCall::kSyncFileRange})},
           Case{"aligned_alloc", std::nullopt},  // called nowhere, so nothing to force
           Case{"all", SystemCallSet{}.set()},
           Case{"renameat", std::nullopt},
           Case{"syncfs,", std::nullopt},  // an empty name is a mistake too
           Case{"SYNCFS", std::nullopt},
       }) {
    EXPECT_EQ(platform::ParseFallbackList(c.list), c.calls) << c.list;
  }
  for (SystemCall call :
       {SystemCall::kRenameExchange, SystemCall::kSyncFileSystem, SystemCall::kSyncFileRange})
    EXPECT_EQ(platform::ParseFallbackList(platform::SystemCallName(call)), Set({call}));
}

// The runs of the file and download tests with CLIENT_FORCE_FALLBACK set (tests/CMakeLists.txt) rely on it.
TEST(SystemCallsTest, WhatTheEnvironmentNamesIsForced) {
  const char* value = std::getenv("CLIENT_FORCE_FALLBACK");
  const SystemCallSet named = platform::ParseFallbackList(value ? value : "").value_or(SystemCallSet{});
  for (std::size_t i = 0; i < named.size(); ++i)
    EXPECT_EQ(platform::FallbackForced(static_cast<SystemCall>(i)), named.test(i)) << i;
}

TEST(SystemCallsTest, AForcedExchangeIsRefusedAsAbsentAndTouchesNothing) {
  testsupport::TempDir dir;
  std::ofstream(dir / "a") << "a";
  std::ofstream(dir / "b") << "b";
  {
    Forced forced(SystemCall::kRenameExchange, true);
    EXPECT_EQ(platform::ExchangePaths((dir / "a").c_str(), (dir / "b").c_str()), ENOSYS);
    std::ifstream a(dir / "a");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), "a");
  }
  Forced real(SystemCall::kRenameExchange, false);
  const int exchanged = platform::ExchangePaths((dir / "a").c_str(), (dir / "b").c_str());
  // A file system without the exchange answers as if the call were absent.
  ASSERT_TRUE(exchanged == 0 || exchanged == ENOSYS) << exchanged;
  if (exchanged == 0) {
    std::ifstream a(dir / "a");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), "b");
  }
  EXPECT_EQ(platform::ExchangePaths((dir / "a").c_str(), (dir / "missing").c_str()), ENOENT);
}

TEST(SystemCallsTest, SyncsAnswerForcedOrNot) {
  testsupport::TempDir dir;
  const int fd = ::open((dir / "f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "bytes", 5), 5);
  for (bool on : {false, true}) {
    Forced fileSystem(SystemCall::kSyncFileSystem, on);
    Forced range(SystemCall::kSyncFileRange, on);
    EXPECT_EQ(platform::SyncFileSystem(fd), on ? ENOSYS : 0);
    EXPECT_EQ(platform::SyncWrittenRange(fd), 0);  // the fallback syncs the whole file instead
  }
  ::close(fd);
  Forced range(SystemCall::kSyncFileRange, true);
  EXPECT_EQ(platform::SyncWrittenRange(fd), EBADF);  // the fallback's own error comes through
}

}  // namespace

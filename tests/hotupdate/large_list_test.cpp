// A server list of 1.7 million short names: what the bundle download holds for it stays within a small
// multiple of the list's size, and its frames stay short while every archive waits to be fetched.

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <iostream>

#include "download_fixture.h"
#include "support/http_test_server.h"

namespace {

using testsupport::HttpTestServer;

// A sanitizer's allocator surrounds each allocation with guard bytes and keeps freed memory away for a
// while: its resident figures say nothing about the client's, so only the plain allocator's are judged.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPlainAllocator = false;
#else
constexpr bool kPlainAllocator = true;
#endif

std::size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

// "name#1\n" lines of four-character names (base 36), in order.
std::string ShortNameList(std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string list;
  list.reserve(count * 7);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t n = i;
    char name[4];
    for (char& c : name) {
      c = kDigits[n % 36];
      n /= 36;
    }
    list.append(name, 4);
    list += "#1\n";
  }
  return list;
}

class LargeListTest : public testsupport::DownloadFixture {};

TEST_F(LargeListTest, AListOfOnePointSevenMillionNamesCostsAtMostEightTimesItsSize) {
  HttpTestServer server;
  UseCdn(server.Url(""));
  server.Serve("/AssetBundles/Android/Android", 200, "m");
  server.Serve("/AssetBundles/Android/Android.manifest", 200, "t");
  tool_->DownLoadPlatformAsset("p");
  ASSERT_TRUE(StepUntil([this] { return tool_->PlateformAssetFinished(); }));
  constexpr std::size_t kNames = 1'700'000;
  std::string list = ShortNameList(kNames);
  const std::size_t listBytes = list.size();
  // No archive is there: every one waits to be tried again.
  server.Serve("/AssetBundles/Android/Versions.txt", 200, std::move(list));
  const std::size_t before = ResidentBytes();
  std::size_t peak = before;
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(StepUntil([&] {
    peak = std::max(peak, ResidentBytes());
    return server.RequestCount("/AssetBundles/Android/0000") > 0;
  }));
  for (int frame = 0; frame < 200; ++frame) {
    engine_.Step();
    if (frame % 20 == 0) peak = std::max(peak, ResidentBytes());
  }
  peak = std::max(peak, ResidentBytes());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double ratio = static_cast<double>(peak - std::min(peak, before)) / static_cast<double>(listBytes);
  std::cout << "a list of " << kNames << " names (" << (listBytes >> 20) << " MiB): peak resident growth "
            << ratio << " times its size; the list and 200 frames took " << seconds << " s\n";
  RecordProperty("memory_ratio", std::to_string(ratio));
  if (kPlainAllocator) EXPECT_LE(ratio, 8.0);
  EXPECT_TRUE(tool_->IsDownLoadAsset());
}

}  // namespace

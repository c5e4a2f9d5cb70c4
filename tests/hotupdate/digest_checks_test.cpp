#include "hotupdate/digest_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/web_request.h"
#include "hotupdate/version_lists.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string VersionOf(const std::string& text) {
  return hotupdate::Sha256Hex(Bytes(text));
}

// Waits, bounded, until every check has a verdict; a finished check wakes the web requests' wait.
bool AllDone(const std::vector<std::shared_ptr<hotupdate::DigestChecks::Check>>& checks) {
  for (int round = 0; round < 2000; ++round) {
    bool done = true;
    for (const auto& check : checks)
      done = done && check->Done();
    if (done) return true;
    engine::WebRequestService::Instance().Wait(5);
  }
  return false;
}

TEST(DigestChecksTest, EachCheckTellsWhetherItsBytesMatchAndGivesThemBack) {
  hotupdate::DigestChecks checks(2);
  std::vector<std::shared_ptr<hotupdate::DigestChecks::Check>> all;
  for (int i = 0; i < 50; ++i) {
    const std::string text = "archive " + std::to_string(i) + std::string(i * 1000, 'z');
    // Every third one arrives changed; an upper-case version is the same version.
    std::string version = VersionOf(text);
    if (i % 5 == 1)
      for (char& c : version)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    all.push_back(checks.Submit(Bytes(i % 3 == 2 ? text + "!" : text), version));
  }
  ASSERT_TRUE(AllDone(all));
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(all[i]->Matches(), i % 3 != 2) << i;
    const std::string text = "archive " + std::to_string(i) + std::string(i * 1000, 'z');
    EXPECT_EQ(all[i]->TakeBytes(), Bytes(i % 3 == 2 ? text + "!" : text)) << i;
  }
}

TEST(DigestChecksTest, AnOwnerThatGoesDropsTheQueuedChecksWhichStayUsable) {
  std::vector<std::shared_ptr<hotupdate::DigestChecks::Check>> all;
  {
    hotupdate::DigestChecks checks(1);
    for (int i = 0; i < 20; ++i)
      all.push_back(checks.Submit(std::vector<std::uint8_t>(1 << 20, 7), std::string(64, 'a')));
  }
  // The owner is gone: a check decided before keeps its verdict, the rest never get one, and each
  // still holds its bytes.
  for (const auto& check : all) {
    if (check->Done()) EXPECT_FALSE(check->Matches());
    EXPECT_EQ(check->TakeBytes().size(), std::size_t{1} << 20);
  }
}

}  // namespace

// The size of an update before it is fetched, and its progress in bytes, against a root packed by the
// packer and served by real nginx on loopback: the sizes file beside Versions.txt gives the bytes the
// download will fetch, a script may say no before anything changes, and the byte progress ends at
// those bytes.

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devserver/content_server.h"
#include "download_fixture.h"
#include "hotupdate/archive_sizes.h"

namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

class DownloadSizeTest : public testsupport::DownloadFixture {
 protected:
  // Packs two archives (and the record bundle) and serves the root; false when nginx cannot run.
  bool Serve(bool withSizes = true) {
    content_.Write("a/items.json", std::string(3000, '1'));
    content_.Write("b/more.json", "[2]");
    auto packed = content_.Pack(
        R"({"archives": [{"name": "a.ab", "folder": "a"}, {"name": "b.ab", "folder": "b"}]})", out_.Path());
    EXPECT_TRUE(packed.ok) << packed.error;
    for (const char* name : {"a.ab", "b.ab", "recordfiles.ld"})
      bytes_ += std::filesystem::file_size(out_.Path() / name);
    if (!withSizes) std::filesystem::remove(out_.Path() / hotupdate::kArchiveSizesFile);
    if (!server_.Start(out_.Path(), "Android")) return false;
    UseCdn(server_.Url());
    tool_->DownLoadPlatformAsset("p");
    EXPECT_TRUE(StepUntil([this] { return tool_->PlateformAssetFinished(); }));
    return true;
  }
  std::string LastEvent() {
    auto events = Events();
    return events.empty() ? std::string() : events.back();
  }
  // The events but the byte progress ones, which come at real-time moments.
  std::vector<std::string> EventsButBytes() {
    std::vector<std::string> events;
    for (const std::string& event : Events())
      if (!event.starts_with("15010 ")) events.push_back(event);
    return events;
  }

  testsupport::Content content_;
  testsupport::TempDir out_;
  devserver::ContentServer server_;
  std::uint64_t bytes_ = 0;
};

TEST_F(DownloadSizeTest, TheScriptIsToldTheSizeFirstAndANoChangesNothing) {
  if (!Serve()) GTEST_SKIP() << "no content server: " << server_.Error();
  tool_->AskBeforeDownload(true);
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  const std::string question = "15011 3_" + std::to_string(bytes_) + "_x";
  ASSERT_TRUE(StepUntil([&] { return LastEvent() == question; })) << LastEvent();
  StepFrames(20);  // it waits for the answer
  EXPECT_TRUE(tool_->IsDownLoadAsset());
  EXPECT_EQ(LastEvent(), question);
  tool_->ConfirmDownload(false);
  ASSERT_TRUE(DownloadEnds());
  EXPECT_THAT(Events(), ElementsAre("15002 5_100_p", "15002 10_100_p", "15002 0_1_x", question));
  EXPECT_FALSE(std::filesystem::exists(Root() / "a.ab"));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info,
                            "hot update: the download of 3 archives is not confirmed; nothing is fetched"));

  // Asked again, a yes fetches them all; the byte progress ends at the bytes the question named.
  tool_->ReportDownloadBytes(true);
  tool_->DownLoadAssetBundle({}, {}, 15003, "y");
  ASSERT_TRUE(StepUntil([&] { return LastEvent() == "15011 3_" + std::to_string(bytes_) + "_y"; }));
  tool_->ConfirmDownload(true);
  ASSERT_TRUE(DownloadEnds());
  auto events = Events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_THAT(events[events.size() - 2],
              MatchesRegex("15010 " + std::to_string(bytes_) + "_" + std::to_string(bytes_) + "_[0-9]+_y"));
  EXPECT_EQ(events.back(), "15003 y");
  EXPECT_EQ(testsupport::ReadFile(Root() / "a.ab"), testsupport::ReadFile(out_.Path() / "a.ab"));
}

TEST_F(DownloadSizeTest, WithoutASizesFileTheSizeIsUnknownAndTheDownloadRunsAsEver) {
  if (!Serve(false)) GTEST_SKIP() << "no content server: " << server_.Error();
  tool_->ReportDownloadBytes(true);  // told, not asked: nothing waits
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_THAT(EventsButBytes(), ElementsAre("15002 5_100_p", "15002 10_100_p", "15002 0_1_x", "15011 3_-1_x",
                                            "15002 1.2_3_x", "15002 2.1_3_x", "15002 3_3_x", "15003 x"));
  auto events = Events();
  EXPECT_THAT(events[events.size() - 2], MatchesRegex("15010 " + std::to_string(bytes_) + "_-1_[0-9]+_x"));

  // Nothing left to fetch: the question names no archive and does not wait.
  tool_->AskBeforeDownload(true);
  tool_->DownLoadAssetBundle({}, {}, 15003, "z");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(EventsButBytes().back(), "15003 z");
  EXPECT_THAT(Events(), ::testing::Contains("15011 0_-1_z"));
}

}  // namespace

// The group commit of a bundle download: archives written as they are taken join the list only once
// their batch is durably in place, and a batch that cannot be put in place joins no list and is handed
// back from its first archive on.
#include "hotupdate/archive_saves.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/log.h"
#include "hotupdate/bundle_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

std::vector<std::string> Listed(const fs::path& root) {
  return hotupdate::bundle_files::ReadLines(root / "Versions.txt");
}

TEST(ArchiveSavesTest, WrittenArchivesJoinTheListAfterTheOnesListedBeforeOnceCommitted) {
  testsupport::TempDir dir;
  hotupdate::VersionTable listed;
  listed.Set("kept.ab", "1");
  ASSERT_TRUE(hotupdate::bundle_files::WriteVersions(dir.Path(), "Versions", listed));
  {
    hotupdate::ArchiveSaves saves(dir / "Versions.txt", listed);
    saves.Write(0, dir / "a.ab", "a.ab", "2", Bytes("a"));
    saves.Write(1, dir / "games/b.ab", "games/b.ab", "3", Bytes("bb"));
    EXPECT_EQ(saves.Waiting(), 2u);
    // Written, not yet committed: neither the files nor the list show them.
    EXPECT_FALSE(fs::exists(dir / "a.ab"));
    EXPECT_EQ(Listed(dir.Path()), std::vector<std::string>{"kept.ab#1"});
    saves.Finish();
    EXPECT_EQ(saves.Waiting(), 0u);
    EXPECT_FALSE(saves.TakeFailed());
    saves.Write(2, dir / "c.ab", "c.ab", "4", Bytes("c"));
    saves.Finish();
  }
  EXPECT_EQ(Listed(dir.Path()), (std::vector<std::string>{"kept.ab#1", "a.ab#2", "games/b.ab#3", "c.ab#4"}));
  std::ifstream in(dir / "games/b.ab", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bb");
}

TEST(ArchiveSavesTest, ABatchThatCannotBePutInPlaceJoinsNoListAndIsHandedBackFromItsFirstArchive) {
  testsupport::TempDir dir;
  hotupdate::ArchiveSaves saves(dir / "Versions.txt", {});
  saves.Write(0, dir / "first.ab", "first.ab", "1", Bytes("1"));
  saves.Finish();
  saves.Write(3, dir / "x.ab", "x.ab", "2", Bytes("x"));
  saves.Write(4, dir / "y.ab", "y.ab", "3", Bytes("y"));
  // A folder (with something in it) takes the first one's place between its write and its commit.
  fs::create_directories(dir / "x.ab/inner");
  engine::LogCapture capture;
  saves.Finish();
  EXPECT_EQ(saves.TakeFailed(), std::optional<std::size_t>(3));
  EXPECT_FALSE(saves.TakeFailed());  // once
  EXPECT_EQ(Listed(dir.Path()), std::vector<std::string>{"first.ab#1"});
  EXPECT_FALSE(fs::exists(dir / "y.ab"));
  const auto errors = capture.Texts(engine::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("hot update: cannot save archives: cannot write '" +
                                    (dir / "x.ab").string() + "': "))
      << errors[0];
  // Nothing of the failed batch is left beside the places.
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

TEST(ArchiveSavesTest, AnArchiveTheWriterCannotWriteIsHandedBackWithEverythingAfterIt) {
  testsupport::TempDir dir;
  {
    std::ofstream blocker(dir / "blocker");  // a file where a folder would have to be
  }
  hotupdate::ArchiveSaves saves(dir / "Versions.txt", {});
  saves.Write(0, dir / "first.ab", "first.ab", "1", Bytes("1"));
  saves.Finish();
  engine::LogCapture capture;
  // Handed over at once: the write happens on the writer's thread and its failure comes back later.
  saves.Write(2, dir / "blocker/x.ab", "blocker/x.ab", "2", Bytes("x"));
  saves.Write(5, dir / "y.ab", "y.ab", "3", std::vector<std::uint8_t>{'y'});
  saves.Finish();
  EXPECT_EQ(saves.TakeFailed(), std::optional<std::size_t>(2));
  EXPECT_FALSE(saves.TakeFailed());
  EXPECT_EQ(Listed(dir.Path()), std::vector<std::string>{"first.ab#1"});
  EXPECT_FALSE(fs::exists(dir / "y.ab"));
  const auto errors = capture.Texts(engine::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("hot update: cannot save blocker/x.ab: ")) << errors[0];
  // Fetched again, the archives from there on are saved after it.
  saves.Write(5, dir / "y.ab", "y.ab", "3", Bytes("y"));
  saves.Finish();
  EXPECT_FALSE(saves.TakeFailed());
  EXPECT_EQ(Listed(dir.Path()), (std::vector<std::string>{"first.ab#1", "y.ab#3"}));
}

}  // namespace

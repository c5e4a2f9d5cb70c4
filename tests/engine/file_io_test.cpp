// The file helpers: a bounded read that takes only regular files and never blocks, atomic and synced
// writes, the folder swap, and confinement of outside names in a root folder.
#include "engine/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "engine/log.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(FileIoTest, BoundedReadTakesOnlyRegularFilesWithinTheLimit) {
  testsupport::TempDir dir;
  WriteText(dir / "ten.txt", "0123456789");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directories(dir / "folder");
  struct Case {
    fs::path path;
    std::uint64_t limit;
    std::optional<std::string> text;
    std::string error;
  };
  for (const Case& c : {
           Case{dir / "ten.txt", 10, "0123456789", ""},
           Case{dir / "ten.txt", 9, std::nullopt, "is longer than 9 bytes"},
           Case{dir / "pipe", 100, std::nullopt, "is a FIFO, not a regular file"},
           Case{dir / "folder", 100, std::nullopt, "is a folder, not a regular file"},
           Case{"/dev/zero", 100, std::nullopt, "is a device, not a regular file"},
           Case{dir / "missing", 100, std::nullopt, "cannot open the file"},
       }) {
    std::string error;
    auto started = std::chrono::steady_clock::now();
    auto text = engine::ReadFileBounded(c.path, c.limit, error);
    // A FIFO without a writer would block a plain open for ever; this one must come back at once.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.path;
    EXPECT_EQ(text, c.text) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  std::string error;
  auto bytes = engine::ReadFileBytesBounded(dir / "ten.txt", 10, error);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 10u);
}

TEST(FileIoTest, AFailedWriteNamesTheFileAndTheReason) {
  testsupport::TempDir dir;
  WriteText(dir / "plain", "x");
  std::string error;
  // A folder that cannot exist, because a file holds its name.
  EXPECT_FALSE(engine::WriteFileAtomically(dir / "plain" / "inner.txt", "bytes", error));
  EXPECT_EQ(error, "cannot create the folder '" + (dir / "plain").string() + "': Not a directory");
  EXPECT_FALSE(engine::WriteFileSynced(dir / "plain" / "inner.txt", "bytes", error));
  EXPECT_EQ(error, "cannot write '" + (dir / "plain" / "inner.txt").string() + "': Not a directory");
  EXPECT_TRUE(engine::WriteFileSynced(dir / "synced.txt", "bytes", error));
  EXPECT_EQ(engine::ReadFileBounded(dir / "synced.txt", 100, error), "bytes");
}

TEST(FileIoTest, SwapInFolderExchangesWholeFolders) {
  testsupport::TempDir dir;
  WriteText(dir / "root/old.txt", "old");
  WriteText(dir / "stage/new.txt", "new");
  std::string error;
  ASSERT_TRUE(engine::SwapInFolder(dir / "stage", dir / "root", error)) << error;
  EXPECT_TRUE(fs::exists(dir / "root/new.txt"));
  EXPECT_FALSE(fs::exists(dir / "root/old.txt"));
  EXPECT_TRUE(fs::exists(dir / "stage/old.txt"));  // the old folder, for the caller to remove

  WriteText(dir / "fresh-stage/a.txt", "a");
  ASSERT_TRUE(engine::SwapInFolder(dir / "fresh-stage", dir / "fresh", error)) << error;
  EXPECT_TRUE(fs::exists(dir / "fresh/a.txt"));
  EXPECT_FALSE(fs::exists(dir / "fresh-stage"));
}

TEST(FileIoTest, ConfinementRefusesNamesLeavingTheRoot) {
  testsupport::TempDir dir, outside;
  WriteText(dir / "bundle/a/b.txt", "b");
  WriteText(outside / "secret.txt", "s");
  fs::create_directory_symlink(outside.Path(), dir / "bundle/out");
  fs::create_directory_symlink(dir / "bundle/a", dir / "bundle/alias");
  const fs::path root = dir / "bundle";
  const fs::path real = fs::canonical(root);
  struct Case {
    std::string name;
    std::optional<fs::path> path;
  };
  for (const Case& c : {
           Case{"a/b.txt", real / "a/b.txt"},
           Case{"alias/b.txt", real / "a/b.txt"},  // a link that stays inside
           Case{"a/not-yet.txt", real / "a/not-yet.txt"},
           Case{"../bundle/a/b.txt", std::nullopt},
           Case{"a/../../x", std::nullopt},
           Case{"/etc/passwd", std::nullopt},
           Case{"out/secret.txt", std::nullopt},  // a link pointing out
           Case{"a\\b.txt", std::nullopt},
           Case{"", std::nullopt},
       }) {
    std::string error;
    EXPECT_EQ(engine::ConfinePath(root, c.name, error), c.path) << c.name;
    EXPECT_EQ(error.empty(), c.path.has_value()) << c.name << ": " << error;
  }
  engine::LogCapture capture;
  EXPECT_FALSE(engine::ConfinedPath(root, "out/secret.txt", "asset name"));
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error),
            std::vector<std::string>{"asset name refused: name 'out/secret.txt' leads out of '" +
                                     root.string() + "' through a link"});
}

}  // namespace

// The file helpers: a bounded read that takes only regular files and never blocks, atomic and synced
// writes (one at a time and as a group commit), the folder swap, and confinement of outside names in a
// root folder (one name at a time and many through one resolved root).
#include "engine/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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
           Case{dir / "missing", 100, std::nullopt, "cannot open the file: No such file or directory"},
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

// A root "bundle" in `dir` with a file a/b.txt, a link "out" to the folder `outside` (holding secret.txt)
// and a link "alias" to its own folder a.
fs::path BundleWithLinks(const testsupport::TempDir& dir, const testsupport::TempDir& outside) {
  WriteText(dir / "bundle/a/b.txt", "b");
  WriteText(outside / "secret.txt", "s");
  fs::create_directory_symlink(outside.Path(), dir / "bundle/out");
  fs::create_directory_symlink(dir / "bundle/a", dir / "bundle/alias");
  return dir / "bundle";
}

TEST(FileIoTest, ConfinementRefusesNamesLeavingTheRoot) {
  testsupport::TempDir dir, outside;
  const fs::path root = BundleWithLinks(dir, outside);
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

// What a folder holds besides `keep`: the temporary files a write left behind.
std::vector<std::string> Leftovers(const fs::path& folder, const std::set<std::string>& keep) {
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && !keep.contains(entry.path().filename().string()))
      left.push_back(entry.path().filename().string());
  return left;
}

std::string ReadText(const fs::path& path) {
  std::string error;
  return engine::ReadFileBounded(path, 1 << 20, error).value_or("<missing>");
}

TEST(FileIoTest, StagedFilesTouchNoTargetUntilTheCommitAndLeaveNoTemporaryFile) {
  testsupport::TempDir dir;
  WriteText(dir / "old.txt", "old");
  engine::StagedFiles staged;
  std::string error;
  ASSERT_TRUE(staged.Stage(dir / "old.txt", "new", error)) << error;
  ASSERT_TRUE(staged.Stage(dir / "made/on/the/way.txt", "deep", error)) << error;
  ASSERT_TRUE(staged.Stage(dir / "made/second.txt", "second", error)) << error;
  EXPECT_EQ(staged.Size(), 3u);
  // Staged only: every target as it was.
  EXPECT_EQ(ReadText(dir / "old.txt"), "old");
  EXPECT_FALSE(fs::exists(dir / "made/on/the/way.txt"));
  EXPECT_FALSE(fs::exists(dir / "made/second.txt"));
  ASSERT_TRUE(staged.Commit(error)) << error;
  EXPECT_EQ(staged.Size(), 0u);
  EXPECT_EQ(ReadText(dir / "old.txt"), "new");
  EXPECT_EQ(ReadText(dir / "made/on/the/way.txt"), "deep");
  EXPECT_EQ(ReadText(dir / "made/second.txt"), "second");
  EXPECT_TRUE(Leftovers(dir.Path(), {"old.txt", "way.txt", "second.txt"}).empty());
}

TEST(FileIoTest, AThousandStagedFilesCommitTogetherWithEveryByteInPlace) {
  // A large batch is made durable by one sync of the file system rather than one per file.
  testsupport::TempDir dir;
  WriteText(dir / "games/a7.ab", "old");
  engine::StagedFiles staged;
  std::string error;
  constexpr int kFiles = 1000;
  for (int i = 0; i < kFiles; ++i)
    ASSERT_TRUE(
        staged.Stage(dir / ("games/a" + std::to_string(i) + ".ab"), std::string(i % 300, 'x') + "|", error))
        << error;
  EXPECT_EQ(ReadText(dir / "games/a7.ab"), "old");
  ASSERT_TRUE(staged.Commit(error)) << error;
  std::set<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "a" + std::to_string(i) + ".ab";
    ASSERT_EQ(ReadText(dir / "games" / name), std::string(i % 300, 'x') + "|") << name;
    names.insert(name);
  }
  EXPECT_TRUE(Leftovers(dir.Path(), names).empty());
}

TEST(FileIoTest, FilesSyncedTogetherHoldTheirBytesAndAFailureNamesItsFile) {
  // Below StagedFiles::kManyFiles each file is synced alone, from there on the file system once; both
  // ways every byte is in place, and a file that cannot be written is named by its index.
  for (const std::size_t count : {std::size_t{3}, engine::StagedFiles::kManyFiles, std::size_t{200}}) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "stage");
    WriteText(dir / "stage/plain", "x");
    std::vector<std::string> texts(count);
    std::vector<engine::FileBytes> files;
    for (std::size_t i = 0; i < count; ++i) {
      texts[i] = std::string(i % 70, 'y') + std::to_string(i);
      files.push_back({dir / "stage" / ("f" + std::to_string(i)), texts[i]});
    }
    std::string error;
    std::size_t failed = 99;
    ASSERT_TRUE(engine::WriteFilesSynced(files, error, failed)) << error;
    EXPECT_EQ(failed, count);
    for (std::size_t i = 0; i < count; ++i)
      EXPECT_EQ(ReadText(files[i].path), texts[i]) << count << " files, file " << i;
    files[count - 2].path = dir / "stage/plain/inner";  // a folder that a file holds the name of
    EXPECT_FALSE(engine::WriteFilesSynced(files, error, failed));
    EXPECT_EQ(failed, count - 2);
    EXPECT_EQ(error, "cannot write '" + (dir / "stage/plain/inner").string() + "': Not a directory");
  }
}

TEST(FileIoTest, TemporariesOfWritersThatDiedAreRemovedAndAllElseStays) {
  testsupport::TempDir dir;
  // A process that has ended: its id is free (until the system hands it out again).
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone), alive = std::to_string(::getppid());
  const std::vector<std::string> stale = {"a.ab.tmp-" + dead + "-1", "deep/er/b.ab.tmp-" + dead + "-77"};
  const std::vector<std::string> kept = {
      "c.ab.tmp-" + std::to_string(::getpid()) + "-5",  // this process is writing it
      "d.ab.tmp-" + alive + "-5",                       // so may another that runs
      "e.ab.tmp-" + dead,                               // not a name this writer makes
      "f.ab.tmp-" + dead + "-",
      "g.ab.tmp-x" + dead + "-3",
      "h.ab",
  };
  for (const auto& name : stale)
    WriteText(dir / (fs::path(name).parent_path() / ("." + fs::path(name).filename().string())), "x");
  for (const auto& name : kept)
    WriteText(dir / ("." + name), "x");
  WriteText(dir / ("not-hidden.ab.tmp-" + dead + "-2"), "x");
  EXPECT_EQ(engine::RemoveStaleTemporaries(dir.Path()), stale.size());
  for (const auto& name : stale)
    EXPECT_FALSE(
        fs::exists(dir / (fs::path(name).parent_path() / ("." + fs::path(name).filename().string()))))
        << name;
  for (const auto& name : kept)
    EXPECT_TRUE(fs::exists(dir / ("." + name))) << name;
  EXPECT_TRUE(fs::exists(dir / ("not-hidden.ab.tmp-" + dead + "-2")));
  EXPECT_EQ(engine::RemoveStaleTemporaries(dir / "missing"), 0u);
}

TEST(FileIoTest, StagedFilesThatAreNotCommittedAreRemovedAndTheTargetsStay) {
  testsupport::TempDir dir;
  WriteText(dir / "kept.txt", "kept");
  std::string error;
  {
    engine::StagedFiles dropped;
    ASSERT_TRUE(dropped.Stage(dir / "kept.txt", "lost", error));
    ASSERT_TRUE(dropped.Stage(dir / "never.txt", "lost", error));
  }
  engine::StagedFiles discarded;
  ASSERT_TRUE(discarded.Stage(dir / "kept.txt", "lost", error));
  discarded.Discard();
  EXPECT_TRUE(discarded.Commit(error));  // nothing left to commit
  EXPECT_EQ(ReadText(dir / "kept.txt"), "kept");
  EXPECT_FALSE(fs::exists(dir / "never.txt"));
  EXPECT_TRUE(Leftovers(dir.Path(), {"kept.txt"}).empty());
}

TEST(FileIoTest, AFailedCommitRenamesNothingAfterTheFailureAndNamesTheFile) {
  testsupport::TempDir dir;
  WriteText(dir / "busy/inside.txt", "x");  // a folder with something in it cannot be renamed over
  WriteText(dir / "last.txt", "old");
  engine::StagedFiles staged;
  std::string error;
  ASSERT_TRUE(staged.Stage(dir / "first.txt", "first", error));
  ASSERT_TRUE(staged.Stage(dir / "busy", "file", error));
  ASSERT_TRUE(staged.Stage(dir / "last.txt", "new", error));
  EXPECT_FALSE(staged.Commit(error));
  EXPECT_TRUE(error.starts_with("cannot write '" + (dir / "busy").string() + "': ")) << error;
  EXPECT_EQ(ReadText(dir / "first.txt"), "first");  // renamed before the failure, whole
  EXPECT_EQ(ReadText(dir / "last.txt"), "old");
  EXPECT_EQ(staged.Size(), 0u);
  EXPECT_TRUE(Leftovers(dir.Path(), {"first.txt", "last.txt", "inside.txt"}).empty());
}

TEST(FileIoTest, AConfinedRootAnswersAsConfinePathAndStillFindsLinksAfterItsFoldersAreKnown) {
  testsupport::TempDir dir, outside;
  const fs::path root = BundleWithLinks(dir, outside);
  fs::create_symlink(outside / "secret.txt", root / "a/leak.txt");
  fs::create_symlink(root / "a/b.txt", root / "a/same.txt");
  engine::ConfinedRoot confined(root);
  // Every name twice: the second answer comes through the folders already resolved.
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string name : {"a/b.txt", "alias/b.txt", "a/not-yet.txt", "a/leak.txt", "a/same.txt",
                                   "out/secret.txt", "new/folder/x.ab", "./a/b.txt", "a//b.txt", "a/",
                                   "../bundle/a/b.txt", "/etc/passwd", "a\\b.txt", ""}) {
      std::string expectedError, error;
      const auto expected = engine::ConfinePath(root, name, expectedError);
      EXPECT_EQ(confined.Resolve(name, error), expected) << name << " (pass " << pass << ")";
      EXPECT_EQ(error, expectedError) << name;
    }
  std::string error;
  EXPECT_EQ(confined.Resolve("a/same.txt", error), fs::canonical(root) / "a/b.txt");  // a link inside
  EXPECT_FALSE(confined.Resolve("a/leak.txt", error));
  EXPECT_EQ(error, "name 'a/leak.txt' leads out of '" + root.string() + "' through a link");
}

}  // namespace

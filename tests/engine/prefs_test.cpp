/*
 * Checks the settings store on real files in a temporary folder. Most tests write through one
 * Prefs, let it go out of scope and open a second one on the same path, so what they read back
 * must have come from disk. Others cover what happens when the file cannot be used as a database
 * or its folder cannot be written, where the store has to log the problem and still serve values
 * for the run. The read-only case needs a child process without root rights, which reports to the
 * test through a pipe. The last test follows the shared instance as the engine's data folder
 * changes.
 */
#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "support/temp_dir.h"

namespace {

using engine::LogLevel;
using engine::Prefs;

class PrefsTest : public ::testing::Test {
 protected:
  // Has to stay above file, whose initialiser uses it.
  testsupport::TempDir dir;
  // The fixture does not make the data folder, so the first Prefs opened on this path has to
  // create it for anything to survive a reopen.
  std::filesystem::path file = dir / "data" / "prefs.sqlite";
};

TEST_F(PrefsTest, TextRoundTripsExactlyWhateverTheKey) {
  // Quotes and SQL text must be stored as plain data, and an empty key or value is legal. The last
  // pair gives its lengths, 7 and 3, because a string built from a bare literal would stop at the
  // first zero byte.
  const std::pair<std::string, std::string> cases[] = {
      {"GameServerIP", "10.0.0.7"},
      {"it's", "quoted 'value'"},
      {"\"; DROP TABLE prefs; --", "x'); DELETE FROM prefs; --"},
      {"", "empty key"},
      {"empty value", ""},
      {"名前", "ユニコード ✓"},
      {std::string("nul\0key", 7), std::string("a\0b", 3)},
  };
  {
    // The inner scope closes this store before the file is opened again below.
    Prefs prefs(file);
    for (const auto& [key, value] : cases)
      prefs.SetString(key, value);
    for (const auto& [key, value] : cases)
      EXPECT_EQ(prefs.GetString(key, "missing"), value) << key;
  }
  Prefs reopened(file);
  for (const auto& [key, value] : cases) {
    // HasKey is asked as well, since for the empty value it separates a stored "" from a key that
    // is absent.
    EXPECT_TRUE(reopened.HasKey(key)) << key;
    EXPECT_EQ(reopened.GetString(key, "missing"), value) << key;
  }
}

TEST_F(PrefsTest, NumbersRoundTripBitForBit) {
  // The two ends of the 64-bit range would be damaged by any detour through a double or a narrower
  // integer.
  const std::int64_t ints[] = {0, -1, 42, std::numeric_limits<std::int64_t>::min(),
                               std::numeric_limits<std::int64_t>::max()};
  const float floats[] = {0.3f,
                          -0.0f,
                          1e-38f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::denorm_min()};
  {
    Prefs prefs(file);
    for (std::int64_t v : ints)
      prefs.SetInt("i" + std::to_string(v), v);
    for (std::size_t i = 0; i < std::size(floats); ++i)
      prefs.SetFloat("f" + std::to_string(i), floats[i]);
  }
  Prefs prefs(file);
  // The default of 7 is not among the stored numbers, so a lost key cannot pass for a value that
  // was read; the floats use 7.0 in the same way.
  for (std::int64_t v : ints)
    EXPECT_EQ(prefs.GetInt("i" + std::to_string(v), 7), v);
  for (std::size_t i = 0; i < std::size(floats); ++i) {
    float read = prefs.GetFloat("f" + std::to_string(i), 7.0f);
    // Minus zero equals plus zero under ==, so the sign has to be compared separately.
    EXPECT_EQ(std::signbit(read), std::signbit(floats[i]));
    // Exact equality is intended. Infinity and the smallest denormal must come back unchanged,
    // which a tolerance would hide.
    EXPECT_EQ(read, floats[i]);
  }
}

TEST_F(PrefsTest, EachTypeReadsOnlyAsItselfAndMissingKeysGiveTheDefault) {
  Prefs prefs(file);
  prefs.SetString("text", "12");
  prefs.SetInt("int", 12);
  prefs.SetFloat("float", 12.0f);
  // The text "12" looks like a number but is not converted: asking for another type counts as a
  // miss and gives the caller's default.
  EXPECT_EQ(prefs.GetInt("text", -1), -1);
  EXPECT_EQ(prefs.GetFloat("text", -1.0f), -1.0f);
  EXPECT_EQ(prefs.GetString("int", "d"), "d");
  EXPECT_EQ(prefs.GetFloat("int", -1.0f), -1.0f);
  EXPECT_EQ(prefs.GetString("float", "d"), "d");
  EXPECT_EQ(prefs.GetInt("float", -1), -1);
  // With no default passed, a missing text reads as "" and a missing integer as 0.
  EXPECT_EQ(prefs.GetString("nothing"), "");
  EXPECT_EQ(prefs.GetInt("nothing"), 0);
  EXPECT_EQ(prefs.GetFloat("nothing", 1.0f), 1.0f);
  EXPECT_FALSE(prefs.HasKey("nothing"));
  // Writing another type under a key replaces the value and its type.
  prefs.SetFloat("text", 0.5f);
  EXPECT_EQ(prefs.GetFloat("text"), 0.5f);
  // The old text "12" must be gone and not merely hidden behind the new float, so a key holds one
  // value of one type at a time.
  EXPECT_EQ(prefs.GetString("text", "gone"), "gone");
}

TEST_F(PrefsTest, DeletionsAreDurable) {
  {
    Prefs prefs(file);
    prefs.SetInt("a", 1);
    prefs.SetInt("b", 2);
    prefs.SetInt("c", 3);
    prefs.DeleteKey("b");
    // Deleting a key that does not exist must be harmless and leave the others in place.
    prefs.DeleteKey("never there");
    EXPECT_FALSE(prefs.HasKey("b"));
  }
  {
    // The second store proves that the single deletion reached the disk, then clears everything so
    // that the third can prove the same for DeleteAll.
    Prefs prefs(file);
    EXPECT_TRUE(prefs.HasKey("a"));
    EXPECT_FALSE(prefs.HasKey("b"));
    prefs.DeleteAll();
    prefs.Save();
  }
  Prefs prefs(file);
  EXPECT_FALSE(prefs.HasKey("a"));
  EXPECT_FALSE(prefs.HasKey("c"));
}

TEST_F(PrefsTest, NanIsRefusedAndTheOldValueKept) {
  Prefs prefs(file);
  prefs.SetFloat("volume", 0.25f);
  // The capture has to exist before the refused call, or the error line would be missed.
  engine::LogCapture capture;
  prefs.SetFloat("volume", std::nanf(""));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "prefs: SetFloat of NaN refused"));
  EXPECT_EQ(prefs.GetFloat("volume"), 0.25f);
}

TEST_F(PrefsTest, AFileThatIsNoDatabaseIsLeftAloneAndValuesLiveInMemory) {
  // Without the folder the stream below would fail silently, no file would exist, and the test
  // would be checking an ordinary new store.
  std::filesystem::create_directories(file.parent_path());
  const std::string garbage(4096, 'x');
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Prefs opens the file.
  std::ofstream(file, std::ios::binary) << garbage;
  engine::LogCapture capture;
  {
    Prefs prefs(file);
    EXPECT_FALSE(prefs.Persistent());
    EXPECT_TRUE(capture.Contains(
        LogLevel::Error, "prefs: cannot open " + file.string() + "; values are kept in memory for this run"));
    prefs.SetString("k", "v");
    EXPECT_EQ(prefs.GetString("k"), "v");
  }
  // Read only after the store is gone, so that anything written while closing would show up too.
  std::stringstream content;
  content << std::ifstream(file, std::ios::binary).rdbuf();
  EXPECT_EQ(content.str(), garbage);
}

// Runs `check` in a child process for which `folder` and everything in it is read-only, and returns
// what it reports ("" when all held). Root writes anywhere, so a root test run drops to the unprivileged
// user "nobody" (65534) in the child; the parent waits at most 20 s.
constexpr const char* kUnreachable = "the unprivileged user cannot reach the folder";

std::string InReadOnlyFolder(const std::filesystem::path& folder, const std::function<std::string()>& check) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(folder))
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Each folder from the given one up to, but not including, the system temp folder becomes
  // readable and enterable for everyone, since another user has to pass through all of them. None
  // keeps a write bit.
  for (fs::path p = folder; p.has_relative_path() && p != fs::temp_directory_path(); p = p.parent_path())
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    // Each side closes the pipe end it does not use. The child reports its outcome as text because
    // a failed expectation in its own memory would never reach the parent.
    close(report[0]);
    std::string result;
    // The group has to change first: once the user id is dropped, the process may no longer change
    // its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) result = "cannot drop privileges";
    // A root whose own folders are closed to other users (some build chroots make "/" 0700) leaves the
    // unprivileged user nothing to read: that machine cannot show the case at all.
    if (result.empty() && access(folder.c_str(), R_OK | X_OK) != 0) result = kUnreachable;
    if (result.empty()) result = check();
    // Success is sent as a word, so that an empty report can only mean that the child said
    // nothing.
    if (result.empty()) result = "ok";
    ssize_t written = write(report[1], result.data(), result.size());
    // Leaves without running destructors or exit handlers, since the child holds copies of the
    // parent's objects, among them the temporary folder the parent still needs.
    _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  // While the parent held its own copy of the write end, read would never see the end of the data
  // after the child exits.
  close(report[1]);
  std::string result;
  pollfd wait{report[0], POLLIN, 0};
  char buffer[512];
  // Ends when the child closes its end, when reading fails, or when 20 s pass with nothing to
  // read.
  while (poll(&wait, 1, 20'000) > 0) {
    ssize_t n = read(report[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.append(buffer, static_cast<std::size_t>(n));
  }
  close(report[0]);
  // A silent child may be stuck, and the wait below would then block for good.
  if (result.empty()) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Gives the owner write access to the folders again, so that their contents can be removed when
  // the test ends.
  for (fs::path p = folder; p.has_relative_path() && p != fs::temp_directory_path(); p = p.parent_path())
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
  return result == "ok" ? "" : result.empty() ? "the child reported nothing" : result;
}

TEST_F(PrefsTest, AReadOnlyDataFolderKeepsTheStoredValuesAndSaysChangesWillNotPersist) {
  {
    Prefs prefs(file);
    prefs.SetString("name", "stored");
    prefs.SetInt("level", 7);
    prefs.SetFloat("volume", 0.5f);
  }
  std::stringstream before;
  before << std::ifstream(file, std::ios::binary).rdbuf();
  // The check returns a sentence and uses no expectations, because it runs in the forked child. An
  // empty string means that all held.
  std::string problem = InReadOnlyFolder(file.parent_path(), [&]() -> std::string {
    engine::LogCapture capture;
    Prefs prefs(file);
    if (prefs.Persistent()) return "the store says it persists";
    if (!capture.Contains(LogLevel::Warning, "prefs: cannot write the settings in the data folder " +
                                                 file.parent_path().string() +
                                                 "; the stored ones are read, but changes will not persist "
                                                 "after this run"))
      return "no warning naming the folder";
    if (prefs.GetString("name") != "stored" || prefs.GetInt("level") != 7 || prefs.GetFloat("volume") != 0.5f)
      return "the stored values are not read";
    prefs.SetString("name", "changed");
    if (prefs.GetString("name") != "changed") return "the run cannot change a value";
    return "";
  });
  if (problem == kUnreachable) GTEST_SKIP() << problem << " on this machine";
  EXPECT_EQ(problem, "");
  std::stringstream after;
  after << std::ifstream(file, std::ios::binary).rdbuf();
  // The change made in the child lived in its memory only, so the file must match byte for byte.
  EXPECT_EQ(after.str(), before.str());
  EXPECT_EQ(Prefs(file).GetString("name"), "stored");
}

TEST_F(PrefsTest, InstanceFollowsTheEnginesPersistentDataFolder) {
  engine::Engine engine;
  testsupport::TempDir other;
  engine.Application().SetPersistentDataPath(dir.String());
  Prefs::Instance().SetString("where", "first");
  EXPECT_EQ(Prefs::Instance().Path(), dir / "prefs.sqlite");
  // Moving the data folder makes the shared instance switch files, so the key written in the first
  // folder is not visible in the second.
  engine.Application().SetPersistentDataPath(other.String());
  EXPECT_FALSE(Prefs::Instance().HasKey("where"));
  Prefs::Instance().SetString("where", "second");
  // Going back finds the first value again, which shows that it was stored before the switch.
  engine.Application().SetPersistentDataPath(dir.String());
  EXPECT_EQ(Prefs::Instance().GetString("where"), "first");
  // The shared instance is on the first folder now, so a separate store is opened to look into the
  // second.
  EXPECT_EQ(Prefs(other / "prefs.sqlite").GetString("where"), "second");
}

}  // namespace

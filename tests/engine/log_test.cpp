// The log: exact texts through captures, nesting, threads, levels and the file sink.

#include "engine/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace enginetest {
namespace {

using engine::LogCapture;
using engine::LogEntry;
using engine::LogLevel;
using testing::ElementsAre;

TEST(Log, CaptureSeesExactTextsAndLevels) {
  LogCapture capture;
  engine::log::Info("plain text");
  engine::log::Warning("count {} of {}", 3, "apples");
  // Braces inside an argument are not formatted again, and a text passed without arguments is
  // taken as it stands, so this line and the next give the same entry.
  engine::log::Error("{}", "braces {} are kept when plain");
  engine::log::Error("braces {} are kept when plain");
  EXPECT_THAT(capture.Entries(), ElementsAre(LogEntry{LogLevel::Info, "plain text"},
                                             LogEntry{LogLevel::Warning, "count 3 of apples"},
                                             LogEntry{LogLevel::Error, "braces {} are kept when plain"},
                                             LogEntry{LogLevel::Error, "braces {} are kept when plain"}));
  EXPECT_EQ(capture.Count(LogLevel::Error, "braces {} are kept when plain"), 2u);
  EXPECT_FALSE(capture.Contains(LogLevel::Info, "count 3 of apples"));  // the level matters
  EXPECT_FALSE(capture.Contains(LogLevel::Info, "plain"));              // and the whole text
  capture.Clear();
  EXPECT_TRUE(capture.Entries().empty());
}

// A capture does not take lines away from the one around it: "during" reaches both, while the
// inner one sees nothing logged before it was made.
TEST(Log, NestedCapturesEachSeeEveryLineOfTheirLifetime) {
  LogCapture outer;
  engine::log::Info("before");
  {
    LogCapture inner;
    engine::log::Info("during");
    EXPECT_EQ(inner.Texts(LogLevel::Info), std::vector<std::string>{"during"});
  }
  engine::log::Info("after");
  EXPECT_EQ(outer.Texts(LogLevel::Info), (std::vector<std::string>{"before", "during", "after"}));
}

TEST(Log, CaptureSeesLinesFromEveryThread) {
  LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i)
        engine::log::Info("thread {} line {}", t, i);
    });
  // All threads must be finished before the capture is read, and destroying a thread that was not
  // joined would end the program.
  for (auto& t : threads)
    t.join();
  // 4 threads with 100 lines each give 400. Only the count and one text are checked, because the
  // order between threads is not fixed.
  EXPECT_EQ(capture.Texts(LogLevel::Info).size(), 400u);
  EXPECT_TRUE(capture.Contains(LogLevel::Info, "thread 3 line 99"));
}

TEST(Log, MinimumLevelFiltersSinksButNotCaptures) {
  LogCapture capture;
  engine::log::SetMinimumLevel(LogLevel::Error);
  engine::log::Info("quiet");
  // The level is not tied to the capture and would outlive this test, so it is set back for the
  // tests that follow.
  engine::log::SetMinimumLevel(LogLevel::Info);
  EXPECT_TRUE(capture.Contains(LogLevel::Info, "quiet"));
}

TEST(Log, FileSinkKeepsLevelAndText) {
  // The process id in the name keeps test programs running at the same time from sharing one file.
  auto path =
      std::filesystem::temp_directory_path() / ("engine_log_test_" + std::to_string(::getpid()) + ".log");
  ASSERT_TRUE(engine::log::OpenFile(path.string()));
  engine::log::Warning("to the file");
  engine::log::SetMinimumLevel(LogLevel::Warning);
  engine::log::Info("not to the file");
  engine::log::SetMinimumLevel(LogLevel::Info);
  // From here on the file gets no more lines. The next one is an error, which the level would let
  // through, so only the closing can keep it out.
  ASSERT_TRUE(engine::log::OpenFile(""));
  engine::log::Error("after closing");

  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(path);
  // Only a part of the line is compared, which leaves open what stands before the level.
  EXPECT_THAT(text.str(), testing::HasSubstr("[warning] to the file\n"));
  EXPECT_THAT(text.str(), testing::Not(testing::HasSubstr("not to the file")));
  EXPECT_THAT(text.str(), testing::Not(testing::HasSubstr("after closing")));
}

TEST(Log, UnopenableFileIsReportedNotThrown) {
  // A plain file where a folder should be: the sink cannot create the folder.
  auto blocker =
      std::filesystem::temp_directory_path() / ("engine_log_blocker_" + std::to_string(::getpid()));
  // The temporary stream is closed at the end of this statement, so the file is in place before
  // OpenFile runs.
  std::ofstream(blocker) << "x";
  std::string path = (blocker / "x.log").string();
  LogCapture capture;
  EXPECT_FALSE(engine::log::OpenFile(path));
  // Removed before the checks, because a failing ASSERT leaves the test at once and would leave
  // the file behind.
  std::filesystem::remove(blocker);
  auto errors = capture.Texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  // The message may go on after the path, for instance with a reason, so only its beginning is
  // fixed.
  EXPECT_THAT(errors[0], testing::StartsWith("Cannot open log file " + path));
}

// These names are part of the file format: the file test above expects "warning" in brackets
// before the text.
TEST(Log, LevelNames) {
  EXPECT_EQ(engine::LogLevelName(LogLevel::Info), "info");
  EXPECT_EQ(engine::LogLevelName(LogLevel::Warning), "warning");
  EXPECT_EQ(engine::LogLevelName(LogLevel::Error), "error");
}

}  // namespace
}  // namespace enginetest

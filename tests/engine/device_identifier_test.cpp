/*
 * Checks three small services that keep data outside the scene: the device identifier stored in
 * the persistent data folder, the atomic file write, and the clipboard. The file tests work in
 * temporary folders and count the entries afterwards, so a leftover temporary file would show. The
 * identifier depends on the data path set on the live engine, which therefore has to be set before
 * asking for it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "engine/application.h"
#include "engine/file_io.h"
#include "engine/clipboard.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "support/temp_dir.h"

namespace {

// Reads in binary so that line ends arrive unchanged. A file that cannot be opened gives an empty
// string, which then fails the caller's comparison.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DeviceIdentifierTest, MadeOnceAndKeptInTheDataFolder) {
  testsupport::TempDir first, second;
  std::string id;
  {
    engine::Engine engine;
    engine.Application().SetPersistentDataPath(first.String());
    id = engine::DeviceUniqueIdentifier();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
    EXPECT_EQ(engine::DeviceUniqueIdentifier(), id);
    // The file holds the 32 hex digits and nothing else, not even a newline.
    EXPECT_EQ(ReadAll(first / "device_id"), id);
    engine.Application().SetPersistentDataPath(second.String());
    EXPECT_NE(engine::DeviceUniqueIdentifier(), id);  // another folder is another device
  }
  // No temporary files are left beside it.
  std::size_t entries = 0;
  for (auto& entry : std::filesystem::directory_iterator(first.Path()))
    entries += entry.exists();
  EXPECT_EQ(entries, 1u);
}

TEST(DeviceIdentifierTest, AKeptIdentifierIsReadBackAndADamagedOneReplaced) {
  testsupport::TempDir kept, damaged;
  const std::string stored = "0123456789abcdef0123456789abcdef";
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the engine reads it. The added newline must not become part of the identifier.
  std::ofstream(kept / "device_id") << stored << "\n";
  std::ofstream(damaged / "device_id") << "not an id";
  engine::Engine engine;
  engine.Application().SetPersistentDataPath(kept.String());
  EXPECT_EQ(engine::DeviceUniqueIdentifier(), stored);
  engine.Application().SetPersistentDataPath(damaged.String());
  engine::LogCapture capture;
  std::string fresh = engine::DeviceUniqueIdentifier();
  EXPECT_TRUE(capture.Contains(
      engine::LogLevel::Warning,
      "device identifier: " + (damaged / "device_id").string() + " is damaged; making a new one"));
  // The replacement is saved over the damaged text, so later calls can read it back.
  EXPECT_EQ(ReadAll(damaged / "device_id"), fresh);
}

TEST(AtomicFileTest, ReplacesWholeOrNotAtAll) {
  testsupport::TempDir dir;
  // The folder "sub" does not exist yet; the write has to create it.
  auto path = dir / "sub" / "Versions.txt";
  ASSERT_TRUE(engine::WriteFileAtomically(path, "old"));
  ASSERT_TRUE(engine::WriteFileAtomically(path, "new contents"));
  EXPECT_EQ(ReadAll(path), "new contents");
  // A target that cannot be replaced (a folder stands there): the call fails, the folder stays.
  std::filesystem::create_directories(dir / "blocked");
  engine::LogCapture capture;
  EXPECT_FALSE(engine::WriteFileAtomically(dir / "blocked", "x"));
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error).size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked"));
  std::size_t entries = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir.Path()))
    entries += entry.exists();
  EXPECT_EQ(entries, 2u);  // sub and blocked: no temporary file left
}

TEST(ClipboardTest, KeepsTheLastText) {
  engine::Clipboard::Set("https://example.invalid/app");
  EXPECT_EQ(engine::Clipboard::Get(), "https://example.invalid/app");
  // Setting an empty text replaces the old one and is not ignored.
  engine::Clipboard::Set("");
  EXPECT_EQ(engine::Clipboard::Get(), "");
}

}  // namespace

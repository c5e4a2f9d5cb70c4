#include "engine/prefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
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
  testsupport::TempDir dir;
  std::filesystem::path file = dir / "data" / "prefs.sqlite";
};

TEST_F(PrefsTest, TextRoundTripsExactlyWhateverTheKey) {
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
    Prefs prefs(file);
    for (const auto& [key, value] : cases)
      prefs.SetString(key, value);
    for (const auto& [key, value] : cases)
      EXPECT_EQ(prefs.GetString(key, "missing"), value) << key;
  }
  Prefs reopened(file);
  for (const auto& [key, value] : cases) {
    EXPECT_TRUE(reopened.HasKey(key)) << key;
    EXPECT_EQ(reopened.GetString(key, "missing"), value) << key;
  }
}

TEST_F(PrefsTest, NumbersRoundTripBitForBit) {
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
  for (std::int64_t v : ints)
    EXPECT_EQ(prefs.GetInt("i" + std::to_string(v), 7), v);
  for (std::size_t i = 0; i < std::size(floats); ++i) {
    float read = prefs.GetFloat("f" + std::to_string(i), 7.0f);
    EXPECT_EQ(std::signbit(read), std::signbit(floats[i]));
    EXPECT_EQ(read, floats[i]);
  }
}

TEST_F(PrefsTest, EachTypeReadsOnlyAsItselfAndMissingKeysGiveTheDefault) {
  Prefs prefs(file);
  prefs.SetString("text", "12");
  prefs.SetInt("int", 12);
  prefs.SetFloat("float", 12.0f);
  EXPECT_EQ(prefs.GetInt("text", -1), -1);
  EXPECT_EQ(prefs.GetFloat("text", -1.0f), -1.0f);
  EXPECT_EQ(prefs.GetString("int", "d"), "d");
  EXPECT_EQ(prefs.GetFloat("int", -1.0f), -1.0f);
  EXPECT_EQ(prefs.GetString("float", "d"), "d");
  EXPECT_EQ(prefs.GetInt("float", -1), -1);
  EXPECT_EQ(prefs.GetString("nothing"), "");
  EXPECT_EQ(prefs.GetInt("nothing"), 0);
  EXPECT_EQ(prefs.GetFloat("nothing", 1.0f), 1.0f);
  EXPECT_FALSE(prefs.HasKey("nothing"));
  // Writing another type under a key replaces the value and its type.
  prefs.SetFloat("text", 0.5f);
  EXPECT_EQ(prefs.GetFloat("text"), 0.5f);
  EXPECT_EQ(prefs.GetString("text", "gone"), "gone");
}

TEST_F(PrefsTest, DeletionsAreDurable) {
  {
    Prefs prefs(file);
    prefs.SetInt("a", 1);
    prefs.SetInt("b", 2);
    prefs.SetInt("c", 3);
    prefs.DeleteKey("b");
    prefs.DeleteKey("never there");
    EXPECT_FALSE(prefs.HasKey("b"));
  }
  {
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
  engine::LogCapture capture;
  prefs.SetFloat("volume", std::nanf(""));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "prefs: SetFloat of NaN refused"));
  EXPECT_EQ(prefs.GetFloat("volume"), 0.25f);
}

TEST_F(PrefsTest, AFileThatIsNoDatabaseIsLeftAloneAndValuesLiveInMemory) {
  std::filesystem::create_directories(file.parent_path());
  const std::string garbage(4096, 'x');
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
  std::stringstream content;
  content << std::ifstream(file, std::ios::binary).rdbuf();
  EXPECT_EQ(content.str(), garbage);
}

TEST_F(PrefsTest, InstanceFollowsTheEnginesPersistentDataFolder) {
  engine::Engine engine;
  testsupport::TempDir other;
  engine.Application().SetPersistentDataPath(dir.String());
  Prefs::Instance().SetString("where", "first");
  EXPECT_EQ(Prefs::Instance().Path(), dir / "prefs.sqlite");
  engine.Application().SetPersistentDataPath(other.String());
  EXPECT_FALSE(Prefs::Instance().HasKey("where"));
  Prefs::Instance().SetString("where", "second");
  engine.Application().SetPersistentDataPath(dir.String());
  EXPECT_EQ(Prefs::Instance().GetString("where"), "first");
  EXPECT_EQ(Prefs(other / "prefs.sqlite").GetString("where"), "second");
}

}  // namespace

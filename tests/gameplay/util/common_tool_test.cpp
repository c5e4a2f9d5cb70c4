// CommonTool on the C++ side: the direction table, angles, the substituted Base64 and UTF-8 clean-up,
// the clocks (injected, never waited for), the stored volumes, fog, activity and the scene records.

#include "gameplay/util/common_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/render_settings.h"
#include "framework/settings.h"
#include "gameplay/util/text_codec.h"
#include "hotupdate/calculate_tools.h"
#include "net/u3d_util.h"
#include "support/packing/pack_fixture.h"
#include "support/temp_dir.h"

namespace gameplay {
namespace {

using ::testing::ElementsAre;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TanCase {
  double targetX, targetY, currentX, currentY;
  int angle;
};

TEST(CommonToolTest, GetAngleByTanPicksTheDirectionTableAndIsZeroBeforeTheFirstFrame) {
  engine::Engine engine;
  CommonTool* tool = engine::GameObject::Create("Tools")->AddComponent<CommonTool>();
  EXPECT_EQ(tool->GetAngleByTan(2, 0, 1, 5), 0);  // angleValue is filled only before the first frame
  EXPECT_THAT(tool->angleValue, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
  engine.Step();
  EXPECT_THAT(tool->angleValue, ElementsAre(0, 45, 90, 135, 180, 225, 270, 315));
  const TanCase cases[] = {
      {1, 1, 1, 1, 0},    {0, 5, 1, 5, 270},  {2, 0, 1, 5, 135},  // the examples
      {0, 0, 1, 1, 225},  {0, 2, 1, 1, 315},  {1, 0, 1, 1, 180},  // left below, left above, straight down
      {1, 2, 1, 1, 0},    {2, 1, 1, 1, 90},   {2, 2, 1, 1, 45},   // straight up, right, right above
      {-0.0, 0, 0, 0, 0},                                         // -0 equals 0
      {kNaN, 0, 1, 1, 0}, {0, kNaN, 1, 1, 0}, {0, 0, kNaN, 1, 0}, {0, 0, 1, kNaN, 0},  // not a number: up
  };
  for (const TanCase& c : cases) {
    EXPECT_EQ(tool->GetAngleByTan(c.targetX, c.targetY, c.currentX, c.currentY), c.angle)
        << c.targetX << "," << c.targetY << " from " << c.currentX << "," << c.currentY;
  }
}

TEST(CommonToolTest, GetAngleCountsFromUpAgainstTheClock) {
  struct Case {
    double dx, dy, angle;
  };
  const Case cases[] = {{0, 1, -180}, {1, 0, -90}, {0, -1, 0}, {-1, 0, -270}, {1, 1, -135}, {0, 0, -90}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CommonTool::GetAngle(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
}

TEST(CommonToolTest, SubstitutedBase64SpellsOutPlusAndSlash) {
  struct Case {
    const char* text;
    const char* encoded;
  };
  const Case cases[] = {
      {"~~~", "fn5mingganzhifua"},  // fn5+
      {"???", "Pz8mingganzhifub"},  // Pz8/
      {"hello", "aGVsbG8="},        // neither character: plain Base64
      {"", ""},
      {"\xE4\xBD\xA0\xE5\xA5\xBD", "5L2g5aW9"},          // UTF-8 bytes of a Chinese greeting
      {"\xFB\xEF", "77mingganzhifua977mingganzhifua9"},  // ill-formed bytes are encoded as U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommonTool::Base64Encode(c.text), c.encoded) << c.text;
    if (std::string_view(c.text) != "\xFB\xEF") {
      EXPECT_EQ(CommonTool::Base64Decode(c.encoded), c.text) << c.text;
    }
  }
  // The words are put back "+" first: a text that decodes to something holding both round-trips.
  for (const char* text : {"~~~???", "a~?b", ">>>???~~~"})
    EXPECT_EQ(CommonTool::Base64Decode(CommonTool::Base64Encode(text)), text) << text;
}

TEST(CommonToolTest, Base64DecodeRefusesWhatIsNoBase64) {
  for (const char* bad :
       {"abc", "ab=c", "a===", "!!!!", "fn5+x", "aGVsbG8", "aGVsbG9=", "aGVsbG8==x", "ZXJyb3I"}) {
    EXPECT_EQ(SubstitutedBase64Decode(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(SubstitutedBase64Decode("ZXJy\r\nb3I="), "error");  // a decoded "error" is text, not a failure
  EXPECT_EQ(SubstitutedBase64Decode("/w=="), "\xEF\xBF\xBD");   // byte 255 is no UTF-8
}

TEST(CommonToolTest, Utf8CleanedReplacesEachIllFormedPart) {
  struct Case {
    const char* bytes;
    const char* cleaned;
  };
  const char* r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                  // beyond the basic plane
      {"\x80", r},                                               // stray continuation
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two parts
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xE2\x82"
       "A",
       "\xEF\xBF\xBD"
       "A"},  // cut short: one part, then the letter
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
      {"\xF0\x9F\x98", r},                                                       // cut at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Cleaned(c.bytes), c.cleaned) << c.bytes;
    EXPECT_EQ(CommonTool::GetBytes(c.bytes), CommonTool::GetString(c.bytes));
  }
}

// TZ for the duration of a test, restored after.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (old_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", old_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string old_;
};

TEST(CommonToolTest, UnixMSecondsNowIsUnixTimeOnADeviceAtUtcPlusEight) {
  TimeZone zone("CST-8");
  const std::int64_t unixMs = 1'766'620'800'123;  // 2025-12-25 00:00:00.123 UTC
  CommonTool::SetWallClock(
      [&] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(unixMs)); });
  EXPECT_EQ(CommonTool::UnixMSecondsNow(), unixMs);
  {
    TimeZone utc("UTC0");
    EXPECT_EQ(CommonTool::UnixMSecondsNow(), unixMs - 8 * 3'600'000);  // eight hours behind elsewhere
  }
  CommonTool::SetWallClock({});
  EXPECT_GT(CommonTool::UnixMSecondsNow(), unixMs - 86'400'000);  // the system's clock again
  EXPECT_EQ(CommonTool::ConvertToTicks("1970-01-01 08:00"), 62'135'625'600'000LL);
  EXPECT_EQ(CommonTool::ConvertToTicks("not a date"), 0);
}

TEST(CommonToolTest, CurremtMSecondsMultipliesTheFrameClockAsAFloat) {
  engine::Engine engine;
  engine.Step(0.5);
  EXPECT_EQ(CommonTool::CurremtMSeconds(), 500);
  engine.Step(0.1);
  // 0.6 s read as a float is 0.60000002384; times 1000 in float rounds to 600.00006, truncated to 600.
  EXPECT_EQ(CommonTool::CurremtMSeconds(),
            static_cast<std::int64_t>(static_cast<float>(engine.Time()) * 1000.0f));
  engine.Step(1000.0 - engine.Time() + 0.0001);  // 1000.0001 s: the float keeps no tenth of a millisecond
  EXPECT_EQ(CommonTool::CurremtMSeconds(), 1'000'000);
}

TEST(CommonToolTest, StoredVolumesAreOneUntilStored) {
  engine::Engine engine;
  testsupport::TempDir data;
  engine.Application().SetPersistentDataPath(data.String());
  EXPECT_EQ(CommonTool::GetMusicVolume(), 1.0f);
  EXPECT_EQ(CommonTool::GetSoundVolume(), 1.0f);
  engine::Prefs::Instance().SetFloat("musicVolume", 0.3f);
  engine::Prefs::Instance().SetFloat("soundVolume", 0.0f);
  EXPECT_EQ(CommonTool::GetMusicVolume(), 0.3f);
  EXPECT_EQ(CommonTool::GetSoundVolume(), 0.0f);
}

TEST(CommonToolTest, SceneDeviceAndServerFacts) {
  engine::Engine engine;
  CommonTool::FogOn();
  EXPECT_TRUE(engine::RenderSettings::Fog());
  CommonTool::FogOff();
  EXPECT_FALSE(engine::RenderSettings::Fog());

  engine::GameObject* parent = engine::GameObject::Create("Parent");
  engine::GameObject* child = engine::GameObject::Create("Child", parent);
  EXPECT_TRUE(CommonTool::IsActive(child));
  parent->SetActive(false);
  EXPECT_FALSE(CommonTool::IsActive(child));  // its parent counts
  EXPECT_FALSE(CommonTool::IsActive(nullptr));

  net::U3DUtil::SetDeviceID("u_o");
  EXPECT_EQ(CommonTool::GetDeviceID(), "u_o");
  net::U3DUtil::SetDeviceID("");

  auto& settings = framework::Settings::Current();
  const std::string host = settings.accountHost;
  for (auto [address, local] :
       {std::pair{"192.168.0.7", true}, {"192.168.1.7", false}, {"127.0.0.1", false}, {"x192.168.0", true}}) {
    settings.accountHost = address;
    EXPECT_EQ(CommonTool::IsLocalServer(), local) << address;
  }
  settings.accountHost = host;
}

TEST(CommonToolTest, RecordEntriesKeepTheRecordsOrder) {
  engine::LogCapture capture;
  auto entries =
      hotupdate::CalculateTools::ParseRecordEntries("3\nshop a.ab\ninn b.ab\nshop c.ab\nbank d.ab", "T");
  EXPECT_THAT(entries, ElementsAre(std::pair<std::string, std::string>("shop", "a.ab"),
                                   std::pair<std::string, std::string>("inn", "b.ab")));
  EXPECT_TRUE(
      capture.Contains(engine::LogLevel::Warning, "scene record T repeats shop; the first entry stays"));
}

TEST(CommonToolTest, ReadRecordListsTheNamesOfTheSceneRecord) {
  engine::Engine engine;
  testsupport::TempDir data;
  testsupport::Content content;
  engine.Application().SetPersistentDataPath(data.String());
  content.Write("a/x.txt", "x");
  auto result = content.Pack(R"({"archives": [{"name": "a.ab", "folder": "a"}],
                                 "scenes": {"Town": {"shop": "a.ab", "inn": "a.ab", "bank": "a.ab"}}})",
                             data.Path() / "AssetBundles/Android");
  ASSERT_TRUE(result.ok) << result.error;
  std::vector<std::string> names;
  for (const auto& entry : hotupdate::CalculateTools::ReadRecordEntries("Town"))
    names.push_back(entry.first);
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("shop", "inn", "bank"));
  EXPECT_EQ(CommonTool::ReadRecord("Town"), names);
  engine::LogCapture capture;
  EXPECT_TRUE(CommonTool::ReadRecord("Nowhere").empty());
}

}  // namespace
}  // namespace gameplay

// Settings: the build defaults, the settings file and command-line overrides, and keeping the key out of
// the log.
#include "framework/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/log.h"
#include "support/temp_dir.h"

namespace framework {
namespace {

std::string WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

TEST(SettingsTest, DefaultsAreTheProductsBuildSettings) {
  Settings s;
  EXPECT_EQ(s.accountPort, 8100);
  EXPECT_EQ(s.storeClientId, "Hb3tYeRo8MnVcW1pAz");
  EXPECT_EQ(s.channel, "TapTap");
  EXPECT_EQ(s.gameCode, "Vellandor_0_0_1");
  EXPECT_EQ(s.rootVersion, "0.0.0.12");
  EXPECT_EQ(s.platform, engine::PlatformKind::Android);
  EXPECT_EQ(s.logLevel, engine::LogLevel::Info);
  EXPECT_EQ(Settings::Keys().size(), s.Describe().size());
}

TEST(SettingsTest, FileThenCommandLineOverrides) {
  Settings s;
  ASSERT_TRUE(s.LoadJson(R"({"accountHost":"10.0.0.2","accountPort":9100,"platform":"WindowsPlayer",
                             "dataDir":"d","logLevel":"warning"})",
                         "test"));
  EXPECT_EQ(s.accountHost, "10.0.0.2");
  EXPECT_EQ(s.accountPort, 9100);
  EXPECT_EQ(s.platform, engine::PlatformKind::WindowsPlayer);
  EXPECT_EQ(s.logLevel, engine::LogLevel::Warning);
  EXPECT_EQ(s.channel, "TapTap");  // untouched keys keep their defaults
  ASSERT_TRUE(s.Set("accountPort", "8200"));
  ASSERT_TRUE(s.Set("platform", "Android"));
  ASSERT_TRUE(s.Set("gameCode", "other"));
  EXPECT_EQ(s.accountPort, 8200);
  EXPECT_EQ(s.platform, engine::PlatformKind::Android);
  EXPECT_EQ(s.gameCode, "other");

  engine::ApplicationSettings app;
  app.SetPackagedDataPath("packaged");
  s.ApplyTo(app);
  EXPECT_EQ(app.PersistentDataPath(), "d");
  EXPECT_EQ(app.PackagedDataPath(), "packaged");  // an empty packageDir keeps the engine's
  EXPECT_EQ(app.Platform(), engine::PlatformKind::Android);
}

TEST(SettingsTest, BadInputIsLoggedAndChangesNothing) {
  struct Case {
    const char* json;
    const char* error;
  };
  for (Case c :
       {Case{R"([1,2])", "settings t: not a JSON object"},
        Case{R"({"channel":"X","accountPort":"8100"})", "settings t: accountPort: an integer is expected"},
        Case{R"({"channel":"X","accountPort":70000})",
             "settings t: accountPort: a port from 1 to 65535 is expected"},
        Case{R"({"channel":"X","platform":"Amiga"})",
             "settings t: platform: a platform word (Android, IPhonePlayer, WindowsPlayer, ...) is expected"},
        Case{R"({"channel":"X","logLevel":"loud"})",
             "settings t: logLevel: info, warning or error is expected"},
        Case{R"({"channel":7})", "settings t: channel: a text is expected"}}) {
    engine::LogCapture capture;
    Settings s;
    EXPECT_FALSE(s.LoadJson(c.json, "t"));
    EXPECT_EQ(capture.Texts(engine::LogLevel::Error), (std::vector<std::string>{c.error})) << c.json;
    EXPECT_EQ(s.channel, "TapTap");
    EXPECT_EQ(s.accountPort, 8100);
  }
  engine::LogCapture capture;
  Settings s;
  EXPECT_FALSE(s.Set("accountPort", "81x"));
  EXPECT_FALSE(s.Set("accountPort", ""));
  EXPECT_FALSE(s.Set("nope", "1"));
  EXPECT_EQ(s.accountPort, 8100);
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error),
            (std::vector<std::string>{"settings: accountPort: an integer is expected",
                                      "settings: accountPort: an integer is expected",
                                      "settings: unknown key nope"}));
}

TEST(SettingsTest, UnknownKeysInAFileAreWarnedAboutAndSkipped) {
  engine::LogCapture capture;
  Settings s;
  EXPECT_TRUE(s.LoadJson(R"({"colour":"blue","channel":"Store"})", "t"));
  EXPECT_EQ(s.channel, "Store");
  EXPECT_EQ(capture.Texts(engine::LogLevel::Warning),
            (std::vector<std::string>{"settings t: unknown key colour ignored"}));
}

TEST(SettingsTest, FilesAreReadWithABoundAndTheKeyNeverReachesTheLog) {
  testsupport::TempDir dir;
  const std::string keyText =
      "-----BEGIN RSA PRIVATE KEY-----\nTOPSECRETBODY\n-----END RSA PRIVATE KEY-----\n";
  const std::string keyPath = WriteFile(dir.Path() / "client.pem", keyText);
  const std::string settingsPath =
      WriteFile(dir.Path() / "settings.json", R"({"rsaPrivateKeyFile":")" + keyPath + R"("})");

  engine::LogCapture capture;
  Settings s;
  ASSERT_TRUE(s.LoadFile(settingsPath));
  EXPECT_EQ(s.ReadRsaPrivateKeyPem(), keyText);
  for (const std::string& line : s.Describe())
    engine::log::Info(line);
  for (const auto& entry : capture.Entries())
    EXPECT_EQ(entry.text.find("TOPSECRET"), std::string::npos);
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Info, "rsaPrivateKeyFile: " + keyPath));

  const std::string big = WriteFile(dir.Path() / "big.pem", std::string(Settings::kMaxKeyFileSize + 1, 'k'));
  s.rsaPrivateKeyFile = big;
  capture.Clear();
  EXPECT_FALSE(s.ReadRsaPrivateKeyPem());
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error),
            (std::vector<std::string>{"key file " + big + " is longer than 65536 bytes"}));
  EXPECT_FALSE(Settings{}.ReadRsaPrivateKeyPem());
  EXPECT_FALSE(s.LoadFile((dir.Path() / "missing.json").string()));
}

TEST(SettingsTest, AFifoOrACraftedFileIsRefusedAtOnce) {
  testsupport::TempDir dir;
  // Nothing ever writes to this FIFO: a plain open for reading would wait for a writer for ever.
  const std::string fifo = (dir.Path() / "settings.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string deep =
      WriteFile(dir.Path() / "deep.json", std::string(100000, '[') + std::string(100000, ']'));
  engine::LogCapture capture;
  Settings s;
  EXPECT_FALSE(s.LoadFile(fifo));
  EXPECT_FALSE(s.LoadFile(deep));
  EXPECT_FALSE(s.LoadFile(dir.Path().string()));
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error),
            (std::vector<std::string>{
                "settings file " + fifo + " is a FIFO, not a regular file",
                "settings " + deep + ": refused: nested deeper than 8 levels",
                "settings file " + dir.Path().string() + " is a folder, not a regular file"}));
  EXPECT_EQ(s.channel, "TapTap");
}

}  // namespace
}  // namespace framework

// HotUpdateTool's downloads against a loopback HTTP server whose answers the tests set: the platform
// step, the bundle download with its selection, package copies, retries, stop, refusals and the local
// version list kept true.

#include <gmock/gmock.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>

#include "download_fixture.h"
#include "framework/settings.h"
#include "hotupdate/version_lists.h"
#include "hotupdate/version_signature.h"
#include "support/http_test_server.h"
#include "support/zip_folder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::HttpTestServer;
using testsupport::ReadFile;

std::string Sha(const std::string& bytes) {
  return hotupdate::Sha256Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

class BundleDownloadTest : public testsupport::DownloadFixture {
 protected:
  BundleDownloadTest() { UseCdn(server_.Url("")); }

  void ServeFile(const std::string& name, const std::string& bytes) {
    server_.Serve("/AssetBundles/Android/" + name, 200, bytes);
  }
  int Requests(const std::string& name) const {
    return server_.RequestCount("/AssetBundles/Android/" + name);
  }
  // Serves the archives and a Versions.txt naming each by its SHA-256, in this order.
  void ServeArchives(const std::vector<std::pair<std::string, std::string>>& archives) {
    std::string list;
    for (const auto& [name, bytes] : archives) {
      ServeFile(name, bytes);
      list += name + "#" + Sha(bytes) + "\n";
    }
    ServeFile("Versions.txt", list);
  }
  void Platform() {
    ServeFile("Android", "manifest archive");
    ServeFile("Android.manifest", "manifest text");
    tool_->DownLoadPlatformAsset("p");
    ASSERT_TRUE(StepUntil([this] { return tool_->PlateformAssetFinished(); }));
  }
  std::string LocalList() { return ReadFile(Root() / "Versions.txt"); }

  HttpTestServer server_;
};

TEST_F(BundleDownloadTest, PlatformStepSavesBothFilesAndReportsFiveThenTenOfHundred) {
  Platform();
  EXPECT_EQ(ReadFile(Root() / "Android"), "manifest archive");
  EXPECT_EQ(ReadFile(Root() / "Android.manifest"), "manifest text");
  EXPECT_THAT(Events(), ElementsAre("15002 5_100_p", "15002 10_100_p"));
}

TEST_F(BundleDownloadTest, PlatformStepWaitsForTheServerSetAndRetriesAFailedFetchWithAPause) {
  framework::Session::Instance().SetCurGameUrl(std::nullopt);
  server_.Serve("/AssetBundles/Android/Android", 500, "broken");
  ServeFile("Android.manifest", "manifest text");
  tool_->DownLoadPlatformAsset("p");
  StepFrames(10);
  EXPECT_EQ(Requests("Android"), 0);
  UseCdn(server_.Url(""));
  ASSERT_TRUE(StepUntil([this] { return Requests("Android") == 1; }));
  // 0.5 s of game time before the second try: 20 frames of 1/40 s.
  StepFrames(15);
  EXPECT_EQ(Requests("Android"), 1);
  ServeFile("Android", "manifest archive");
  ASSERT_TRUE(StepUntil([this] { return tool_->PlateformAssetFinished(); }));
  EXPECT_EQ(Requests("Android"), 2);
  EXPECT_EQ(ReadFile(Root() / "Android"), "manifest archive");
  EXPECT_FALSE(std::filesystem::exists(Root() / "downloaderror"));
}

TEST_F(BundleDownloadTest, FetchesEveryArchiveInListOrderWithProgressAndWritesATrueLocalList) {
  Platform();
  ServeArchives({{"games/fishing.ab", "fish"}, {"audio/music.ab", "music"}, {"ui/main.ab", "ui"}});
  tool_->DownLoadAssetBundle({}, {}, 15003, "b");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_THAT(Events(), ElementsAre("15002 5_100_p", "15002 10_100_p", "15002 0_1_b", "15002 1.2_3_b",
                                    "15002 2.1_3_b", "15002 3_3_b", "15003 b"));
  EXPECT_EQ(ReadFile(Root() / "games/fishing.ab"), "fish");
  EXPECT_EQ(ReadFile(Root() / "ui/main.ab"), "ui");
  EXPECT_EQ(LocalList(), "\xEF\xBB\xBFgames/fishing.ab#" + Sha("fish") + "\naudio/music.ab#" + Sha("music") +
                             "\nui/main.ab#" + Sha("ui") + "\n");
  EXPECT_TRUE(tool_->GameLoaded("fishing"));
  EXPECT_TRUE(tool_->GameLoaded("music"));
  EXPECT_FALSE(tool_->GameLoaded("main"));
  EXPECT_EQ(tool_->VersionContent().size(), 4u);  // three lines and the empty piece after the last LF
}

TEST_F(BundleDownloadTest, ASecondRunFetchesOnlyWhatIsMissingOrChangedAndAHandDeletedFileAgain) {
  Platform();
  ServeArchives({{"a.ab", "a1"}, {"b.ab", "b1"}, {"c.ab", "c1"}});
  tool_->DownLoadAssetBundle({}, {}, 15003, "1");
  ASSERT_TRUE(DownloadEnds());
  std::filesystem::remove(Root() / "b.ab");

  // A fresh tool, as after a restart: the server list is fetched again, with c changed.
  ServeArchives({{"a.ab", "a1"}, {"b.ab", "b1"}, {"c.ab", "c2"}});
  tool_->GetGameObject()->SetActive(false);
  auto* fresh = tool_->GetGameObject()->AddComponent<hotupdate::HotUpdateTool>();
  tool_->GetGameObject()->SetActive(true);
  engine_.Step();
  fresh->DownLoadPlatformAsset("p");
  ASSERT_TRUE(StepUntil([&] { return fresh->PlateformAssetFinished(); }));
  fresh->DownLoadAssetBundle({}, {}, 15003, "2");
  ASSERT_TRUE(StepUntil([&] { return !fresh->IsDownLoadAsset(); }));
  EXPECT_EQ(Requests("a.ab"), 1);
  EXPECT_EQ(Requests("b.ab"), 2);
  EXPECT_EQ(Requests("c.ab"), 2);
  EXPECT_EQ(ReadFile(Root() / "c.ab"), "c2");
  EXPECT_EQ(LocalList(),
            "\xEF\xBB\xBF"
            "a.ab#" +
                Sha("a1") + "\nb.ab#" + Sha("b1") + "\nc.ab#" + Sha("c2") + "\n");
}

TEST_F(BundleDownloadTest, AnExcludeWordLeavesOutEveryLineHoldingItVersionTextIncluded) {
  Platform();
  ServeFile("Versions.txt", "games/a.ab#1\naudio/b.ab#2\nui/c.ab#audio-7\nui/d.ab#4\n");
  ServeFile("ui/d.ab", "d");
  ServeFile("games/a.ab", "a");
  tool_->DownLoadAssetBundle({}, {"audio"}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(Requests("audio/b.ab"), 0);
  EXPECT_EQ(Requests("ui/c.ab"), 0);
  EXPECT_THAT(Events(), ::testing::IsSupersetOf({"15002 1.1_2_x", "15002 2_2_x", "15003 x"}));
}

// The packaged copy as a folder and as a zip archive of the same files (as an APK holds its assets).
class PackagedCopyTest : public BundleDownloadTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Once the test has laid out the packaged folder: the archive form reads the same files zipped.
  void Package() {
    if (!GetParam()) return;
    ASSERT_TRUE(testsupport::ZipFolder(package_.Path(), zipFolder_ / "package.zip"));
    engine_.Application().SetPackagedDataPath((zipFolder_ / "package.zip").string());
  }
  testsupport::TempDir zipFolder_;
};

TEST_P(PackagedCopyTest, APackagedCopyOfTheServersVersionIsCopiedNotDownloaded) {
  Platform();
  ServeArchives({{"games/a.ab", "a"}, {"games/b.ab", "b"}});
  std::filesystem::create_directories(PackagedRoot() / "games");
  std::ofstream(PackagedRoot() / "games/a.ab") << "a";
  std::ofstream(PackagedRoot() / "Versions.txt") << "games/a.ab#" << Sha("a") << "\ngames/b.ab#old\n";
  Package();
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(Requests("games/a.ab"), 0);
  EXPECT_EQ(Requests("games/b.ab"), 1);
  EXPECT_EQ(ReadFile(Root() / "games/a.ab"), "a");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "down load local file name is:games/a.ab"));
}

TEST_P(PackagedCopyTest, APackagedCopyThatIsMissingOrDoesNotMatchIsFetched) {
  Platform();
  ServeArchives({{"games/a.ab", "a"}, {"games/b.ab", "b"}});
  std::filesystem::create_directories(PackagedRoot() / "games");
  std::ofstream(PackagedRoot() / "games/a.ab") << "tampered";
  std::ofstream(PackagedRoot() / "Versions.txt")
      << "games/a.ab#" << Sha("a") << "\ngames/b.ab#" << Sha("b") << "\n";
  Package();
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(Requests("games/a.ab"), 1);
  EXPECT_EQ(Requests("games/b.ab"), 1);
  EXPECT_EQ(ReadFile(Root() / "games/a.ab"), "a");
  EXPECT_EQ(ReadFile(Root() / "games/b.ab"), "b");
  EXPECT_TRUE(
      log_.Contains(engine::LogLevel::Warning,
                    "hot update: the packaged copy of games/a.ab cannot be used (its bytes do not match " +
                        Sha("a") + "); fetching it"));
  const std::string missing =
      engine_.Application().PackagedContent().Describe("AssetBundles/Android/games/b.ab");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning,
                            "hot update: the packaged copy of games/b.ab cannot be used (" + missing +
                                " cannot open the file); fetching it"))
      << missing;
}

INSTANTIATE_TEST_SUITE_P(Forms, PackagedCopyTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Zip" : "Folder"; });

TEST_F(BundleDownloadTest, ASecondCallWhileOneRunsSendsNothingAndStartsNothing) {
  Platform();
  ServeArchives({{"a.ab", "a"}});
  tool_->DownLoadAssetBundle({}, {}, 15003, "1");
  tool_->DownLoadAssetBundle({}, {}, 15009, "2");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_THAT(Events(),
              ElementsAre("15002 5_100_p", "15002 10_100_p", "15002 0_1_1", "15002 1_1_1", "15003 1"));
  EXPECT_EQ(Requests("a.ab"), 1);
}

TEST_F(BundleDownloadTest, ATamperedArchiveIsNeverSavedAndIsFetchedAgainUntilItMatches) {
  Platform();
  ServeArchives({{"a.ab", "good"}});
  ServeFile("a.ab", "evil");
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(StepUntil([this] { return Requests("a.ab") >= 2; }));
  EXPECT_FALSE(std::filesystem::exists(Root() / "a.ab"));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "hot update: a.ab does not match its version " +
                                                           Sha("good") + ", trying again in 0.5 s"));
  ServeFile("a.ab", "good");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(ReadFile(Root() / "a.ab"), "good");
}

TEST_F(BundleDownloadTest, NamesLeavingTheRootAreRefusedAndTheRestGoesOn) {
  Platform();
  ServeFile("Versions.txt", "../evil.ab#1\n/etc/evil.ab#2\nok.ab#3\n");
  ServeFile("ok.ab", "ok");
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(ReadFile(Root() / "ok.ab"), "ok");
  EXPECT_FALSE(std::filesystem::exists(Root().parent_path() / "evil.ab"));
  EXPECT_EQ(log_.Texts(engine::LogLevel::Error).size(), 2u);
  EXPECT_THAT(Events(), ::testing::Contains("15002 1_1_x"));
}

TEST_F(BundleDownloadTest, AnAnswerWithoutABodyIsAFailureAndIsNotSaved) {
  Platform();
  ServeFile("Versions.txt", "a.ab#1\n");
  ServeFile("a.ab", "");
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(StepUntil([this] { return Requests("a.ab") >= 2; }));
  EXPECT_FALSE(std::filesystem::exists(Root() / "a.ab"));
  EXPECT_TRUE(tool_->IsDownLoadAsset());
}

TEST_F(BundleDownloadTest, StopTakesEffectAfterTheNextFetchWhichIsNotSaved) {
  Platform();
  ServeArchives({{"a.ab", "a"}, {"b.ab", "b"}});
  tool_->StopDownLoad(true);
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_FALSE(std::filesystem::exists(Root() / "a.ab"));
  EXPECT_THAT(Events(), ElementsAre("15002 5_100_p", "15002 10_100_p", "15002 0_1_x"));
}

TEST_F(BundleDownloadTest, AnUnselectedLocalArchiveKeepsItsFileAndItsModule) {
  Platform();
  ServeArchives({{"games/fish.ab", "f1"}, {"audio/drum.ab", "d1"}});
  tool_->DownLoadAssetBundle({}, {}, 15003, "1");
  ASSERT_TRUE(DownloadEnds());
  ASSERT_TRUE(tool_->GameLoaded("drum"));
  // Only games are selected now; the drum archive is left out and keeps its file and entry.
  tool_->DownLoadAssetBundle({"games/"}, {}, 15003, "2");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_TRUE(std::filesystem::exists(Root() / "audio/drum.ab"));
  EXPECT_TRUE(tool_->GameLoaded("drum"));
  EXPECT_TRUE(tool_->GameLoaded("fish"));
}

TEST_F(BundleDownloadTest, ProgressEventsCapTheDownloadedFigureAtTen) {
  tool_->UpdateProcessUI(15, 100, "c");
  tool_->UpdateProcessUI(2.8f, 3, "c");
  EXPECT_THAT(Events(), ElementsAre("15002 10_100_c", "15002 2.8_3_c"));
}

TEST_F(BundleDownloadTest, WriteVersionsWritesAByteOrderMarkAndReadFileSkipsIt) {
  hotupdate::VersionTable table;
  table.Set("b", "2");
  table.Set("a", "1");
  ASSERT_TRUE(tool_->writeVersions("Versions", table));
  EXPECT_EQ(LocalList(),
            "\xEF\xBB\xBF"
            "b#2\na#1\n");
  EXPECT_THAT(tool_->loadTxtFile("Versions"), ElementsAre("b#2", "a#1"));
  tool_->deleteTxtFile("Versions");
  EXPECT_THAT(tool_->loadTxtFile("Versions"), IsEmpty());
}

}  // namespace

namespace {

// A fresh Ed25519 key pair as PEM files, and the setting that names the public one (reset afterwards).
class SignedListTest : public BundleDownloadTest {
 protected:
  SignedListTest() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    WritePem(key, keys_ / "private.pem", true);
    WritePem(key, keys_ / "public.pem", false);
    EVP_PKEY_free(key);
    framework::Settings::Current().versionListPublicKeyFile = (keys_ / "public.pem").string();
  }
  ~SignedListTest() override { framework::Settings::Current().versionListPublicKeyFile.clear(); }

  static void WritePem(EVP_PKEY* key, const std::filesystem::path& path, bool isPrivate) {
    BIO* bio = BIO_new_file(path.c_str(), "w");
    if (isPrivate)
      PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    else
      PEM_write_bio_PUBKEY(bio, key);
    BIO_free(bio);
  }
  std::string Sign(const std::string& list) {
    std::string error;
    auto signature = hotupdate::SignVersionList(keys_ / "private.pem", list, error);
    EXPECT_TRUE(signature) << error;
    return signature.value_or("");
  }

  testsupport::TempDir keys_;
};

TEST_F(SignedListTest, AListWithAGoodSignatureIsUsed) {
  Platform();
  ServeFile("Versions.txt", "a.ab#1\n");
  ServeFile("Versions.txt.sig", Sign("a.ab#1\n"));
  ServeFile("a.ab", "a");
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(ReadFile(Root() / "a.ab"), "a");
}

struct RefusalCase {
  const char* name;
  const char* signedText;  // nullptr: no signature file
  const char* logLine;
};

class SignedListRefusalTest : public SignedListTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SignedListRefusalTest, IsRefusedAndNoArchiveIsFetched) {
  Platform();
  ServeFile("Versions.txt", "a.ab#1\n");
  if (GetParam().signedText) ServeFile("Versions.txt.sig", Sign(GetParam().signedText));
  ServeFile("a.ab", "a");
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(Requests("a.ab"), 0);
  EXPECT_FALSE(std::filesystem::exists(Root() / "a.ab"));
  EXPECT_THAT(log_.Texts(engine::LogLevel::Error),
              ::testing::Contains(::testing::StartsWith(GetParam().logLine)));
  EXPECT_THAT(Events(), ::testing::Not(::testing::Contains("15003 x")));
  EXPECT_TRUE(tool_->VersionContent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SignedListRefusalTest,
    ::testing::Values(
        RefusalCase{"Unsigned", nullptr,
                    "hot update: the server's version list is refused: it is not signed"},
        RefusalCase{"SignatureOfAnotherList", "a.ab#2\n",
                    "hot update: the server's version list is refused: the signature does not verify; no "
                    "archive is fetched"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(BundleDownloadTest, ArchivesAreFetchedInParallelAndAheadButSavedAndReportedInListOrder) {
  tool_->SetParallelDownloads(2);
  Platform();
  std::vector<std::pair<std::string, std::string>> archives;
  for (char c = 'a'; c <= 'j'; ++c)
    archives.push_back({std::string(1, c) + ".ab", std::string(1, c)});
  ServeArchives(archives);
  server_.Serve("/AssetBundles/Android/a.ab",
                HttpTestServer::Answer{.status = 200, .body = "a", .held = true});
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  // While the first archive is held, the second transfer goes on with the ones behind it, up to four
  // times the parallel count ahead: i and j wait for room.
  ASSERT_TRUE(StepUntil([this] { return Requests("a.ab") == 1 && Requests("h.ab") == 1; }));
  StepFrames(10);
  EXPECT_EQ(Requests("i.ab"), 0);
  EXPECT_EQ(Requests("j.ab"), 0);
  EXPECT_FALSE(std::filesystem::exists(Root() / "b.ab"));
  EXPECT_EQ(Events().back(), "15002 0_1_x");
  server_.Release("/AssetBundles/Android/a.ab");
  ASSERT_TRUE(DownloadEnds());
  // The count is summed in 32-bit floats, as the scripts have always been shown it.
  const std::vector<std::string> events = {
      "15002 5_100_p",  "15002 10_100_p",      "15002 0_1_x",         "15002 1.9_10_x", "15002 2.8_10_x",
      "15002 3.7_10_x", "15002 4.6_10_x",      "15002 5.5_10_x",      "15002 6.4_10_x", "15002 7.3_10_x",
      "15002 8.2_10_x", "15002 9.099999_10_x", "15002 9.999999_10_x", "15003 x"};
  EXPECT_EQ(Events(), events);
  for (const auto& [name, bytes] : archives)
    EXPECT_EQ(ReadFile(Root() / name), bytes);
  EXPECT_EQ(Requests("j.ab"), 1);
}

}  // namespace

// HotUpdateTool's downloads against a loopback HTTP server whose answers the tests set: the platform
// step, the bundle download with its selection, package copies, retries, stop, refusals and the local
// version list kept true.

#include <gmock/gmock.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <iostream>

#include "download_fixture.h"
#include "framework/settings.h"
#include "hotupdate/download_progress.h"
#include "hotupdate/version_lists.h"
#include "hotupdate/version_signature.h"
#include "support/http_test_server.h"
#include "support/signing_keys.h"
#include "support/zip_folder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::HttpTestServer;
using testsupport::ReadFile;

// Hashes exactly bytes.size() bytes, zero bytes included, into the hex text that a version list
// carries after '#'. The served lists and the expected local lists both go through it, so they
// agree to the letter.
std::string Sha(const std::string& bytes) {
  return hotupdate::Sha256Hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

class BundleDownloadTest : public testsupport::DownloadFixture {
 protected:
  // As a member, server_ is already running when this body is entered, so its address can be given
  // to the client here, before a test starts the tool.
  BundleDownloadTest() { UseCdn(server_.Url("")); }

  // Serving a name a second time replaces its answer. Many tests rest on that to swap a bad body
  // for a good one while the tool is between tries.
  void ServeFile(const std::string& name, const std::string& bytes) {
    server_.Serve("/AssetBundles/Android/" + name, 200, bytes);
  }
  // The count runs over the whole test and is not reset by a second download or a restarted tool,
  // so an expected 2 after a restart means one request in each run.
  int Requests(const std::string& name) const {
    return server_.RequestCount("/AssetBundles/Android/" + name);
  }
  // Serves the archives and a Versions.txt naming each by its SHA-256, in this order.
  void ServeArchives(const std::vector<std::pair<std::string, std::string>>& archives) {
    // For {"a.ab", "a1"} the line is "a.ab#", the hash of "a1" and an LF. The last line has its LF
    // too, which is where the empty last piece in VersionContent() comes from.
    std::string list;
    for (const auto& [name, bytes] : archives) {
      ServeFile(name, bytes);
      list += name + "#" + Sha(bytes) + "\n";
    }
    ServeFile("Versions.txt", list);
  }
  // Nearly every download test runs this first, so its two events with the tag "p" open the lists
  // that Events() returns later. A failed ASSERT leaves only this helper, not the test that called
  // it.
  void Platform() {
    ServeFile("Android", "manifest archive");
    ServeFile("Android.manifest", "manifest text");
    tool_->DownLoadPlatformAsset("p");
    ASSERT_TRUE(StepUntil([this] { return tool_->PlateformAssetFinished(); }));
  }
  // Returns the raw bytes, byte order mark included, so the tests can check the mark and the line
  // ends as well as the entries.
  std::string LocalList() { return ReadFile(Root() / "Versions.txt"); }

  HttpTestServer server_;
};

TEST_F(BundleDownloadTest, PlatformStepSavesBothFilesAndReportsFiveThenTenOfHundred) {
  Platform();
  EXPECT_EQ(ReadFile(Root() / "Android"), "manifest archive");
  EXPECT_EQ(ReadFile(Root() / "Android.manifest"), "manifest text");
  // An event's text is its ID, then the done figure, the total and the caller's tag, joined by
  // underscores. The platform step accounts for the first 10 of 100.
  EXPECT_THAT(Events(), ElementsAre("15002 5_100_p", "15002 10_100_p"));
}

TEST_F(BundleDownloadTest, PlatformStepWaitsForTheServerSetAndRetriesAFailedFetchWithAPause) {
  // Without a server address the step has to idle. The ten frames below show that it sends
  // nothing, and that setting the address later is enough to get it going without a second call.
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
  // 15 frames are 15/40 = 0.375 s, still inside the pause of 0.5 s, so a second request here would
  // mean that the pause is not kept.
  EXPECT_EQ(Requests("Android"), 1);
  // The good answer must be in place before the pause runs out. Otherwise the second try would
  // fail as well and the count of 2 below would not hold.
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
  // With N archives the figure sets out from N/10 and each archive adds 0.9, so it ends at N. For
  // three that is 0.3 + 0.9 = 1.2, then 2.1, then 3. The "0_1" comes before them, while the total
  // is still the placeholder 1.
  EXPECT_THAT(Events(), ElementsAre("15002 5_100_p", "15002 10_100_p", "15002 0_1_b", "15002 1.2_3_b",
                                    "15002 2.1_3_b", "15002 3_3_b", "15003 b"));
  EXPECT_EQ(ReadFile(Root() / "games/fishing.ab"), "fish");
  EXPECT_EQ(ReadFile(Root() / "ui/main.ab"), "ui");
  // The local list opens with the three bytes of a UTF-8 byte order mark and keeps the server's
  // order, not an alphabetical one: games, audio, ui.
  EXPECT_EQ(LocalList(), "\xEF\xBB\xBFgames/fishing.ab#" + Sha("fish") + "\naudio/music.ab#" + Sha("music") +
                             "\nui/main.ab#" + Sha("ui") + "\n");
  // A module goes by the archive's bare name, without folder and extension. Archives under games/
  // and audio/ count as modules here; the one under ui/ is saved like them but does not count.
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
  // The local list still names b.ab with the right version after this. A tool that compared the
  // lists alone would take the file as present, so the second run must also look at the disk.
  std::filesystem::remove(Root() / "b.ab");

  // A fresh tool, as after a restart: the server list is fetched again, with c changed.
  ServeArchives({{"a.ab", "a1"}, {"b.ab", "b1"}, {"c.ab", "c2"}});
  tool_->GetGameObject()->SetActive(false);
  // The new component has none of the old one's member state, so what it skips must follow from
  // the list and the files that the first run left in the root.
  auto* fresh = tool_->GetGameObject()->AddComponent<hotupdate::HotUpdateTool>();
  tool_->GetGameObject()->SetActive(true);
  engine_.Step();
  fresh->DownLoadPlatformAsset("p");
  ASSERT_TRUE(StepUntil([&] { return fresh->PlateformAssetFinished(); }));
  fresh->DownLoadAssetBundle({}, {}, 15003, "2");
  ASSERT_TRUE(StepUntil([&] { return !fresh->IsDownLoadAsset(); }));
  // a.ab is unchanged and present, so its one request dates from the first run. b.ab was asked for
  // again because its file is gone, c.ab because its hash in the list changed.
  EXPECT_EQ(Requests("a.ab"), 1);
  EXPECT_EQ(Requests("b.ab"), 2);
  EXPECT_EQ(Requests("c.ab"), 2);
  EXPECT_EQ(ReadFile(Root() / "c.ab"), "c2");
  // The mark stands in a literal of its own because a hex escape takes in every hex digit that
  // follows it: "\xBFa" would be read as one escape, with the 'a' of "a.ab" swallowed.
  EXPECT_EQ(LocalList(),
            "\xEF\xBB\xBF"
            "a.ab#" +
                Sha("a1") + "\nb.ab#" + Sha("b1") + "\nc.ab#" + Sha("c2") + "\n");
}

TEST_F(BundleDownloadTest, AnExcludeWordLeavesOutEveryLineHoldingItVersionTextIncluded) {
  Platform();
  // Versions such as "1" are not SHA-256 values, so the bytes are not held against them and "a" is
  // saved under version 1. The word "audio" stands in the second line's path and in the third
  // line's version.
  ServeFile("Versions.txt", "games/a.ab#1\naudio/b.ab#2\nui/c.ab#audio-7\nui/d.ab#4\n");
  ServeFile("ui/d.ab", "d");
  ServeFile("games/a.ab", "a");
  tool_->DownLoadAssetBundle({}, {"audio"}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(Requests("audio/b.ab"), 0);
  EXPECT_EQ(Requests("ui/c.ab"), 0);
  // Two of the four lines remain, so the total is 2 and the figures are 0.2 + 0.9 = 1.1 and then
  // 2. A total of 4 would mean that excluded lines are still counted.
  EXPECT_THAT(Events(), ::testing::IsSupersetOf({"15002 1.1_2_x", "15002 2_2_x", "15003 x"}));
}

// The packaged copy as a folder and as a zip archive of the same files (as an APK holds its assets).
class PackagedCopyTest : public BundleDownloadTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Once the test has laid out the packaged folder: the archive form reads the same files zipped.
  void Package() {
    // False is the folder form, which the tool reads where the test laid it out, so there is
    // nothing left to do.
    if (!GetParam()) return;
    // The archive is a snapshot: a file written to the folder after this point would be missing
    // from the zip form, and the two forms would no longer test the same thing.
    ASSERT_TRUE(testsupport::ZipFolder(package_.Path(), zipFolder_ / "package.zip"));
    engine_.Application().SetPackagedDataPath((zipFolder_ / "package.zip").string());
  }
  // Kept apart from the packaged folder so that the archive is not written into the very folder
  // being zipped.
  testsupport::TempDir zipFolder_;
};

TEST_P(PackagedCopyTest, APackagedCopyOfTheServersVersionIsCopiedNotDownloaded) {
  Platform();
  ServeArchives({{"games/a.ab", "a"}, {"games/b.ab", "b"}});
  std::filesystem::create_directories(PackagedRoot() / "games");
  // The stream is a temporary and closes at the end of the statement, so the bytes are on disk
  // before Package() zips the folder.
  std::ofstream(PackagedRoot() / "games/a.ab") << "a";
  // For a.ab the packaged version equals the server's, so the copy will do. For b.ab it is "old",
  // so that one has to come from the server.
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
  // The packaged list below promises the hash of "a" while the file holds other bytes. The match
  // of the two lists therefore selects the copy, and only hashing its content can reject it.
  std::ofstream(PackagedRoot() / "games/a.ab") << "tampered";
  // b.ab is listed with the server's version but has no file in the package, which makes this the
  // second way for a copy to fail: it cannot be opened.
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
  // How a packaged place is worded differs between a folder and an archive, so the expected text
  // takes it from the content object itself and one check serves both forms.
  const std::string missing =
      engine_.Application().PackagedContent().Describe("AssetBundles/Android/games/b.ab");
  EXPECT_TRUE(log_.Contains(
      engine::LogLevel::Warning,
      "hot update: the packaged copy of games/b.ab cannot be used (" + missing + " cannot open the file: " +
          (GetParam() ? "no such entry in the archive" : "No such file or directory") + "); fetching it"))
      << missing;
}

INSTANTIATE_TEST_SUITE_P(Forms, PackagedCopyTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Zip" : "Folder"; });

TEST_F(BundleDownloadTest, ASecondCallWhileOneRunsSendsNothingAndStartsNothing) {
  Platform();
  ServeArchives({{"a.ab", "a"}});
  tool_->DownLoadAssetBundle({}, {}, 15003, "1");
  // The call falls before a single frame has been stepped, so the first download is certainly
  // still running. Neither the ID 15009 nor the tag "2" may turn up in the exact event list below.
  tool_->DownLoadAssetBundle({}, {}, 15009, "2");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_THAT(Events(),
              ElementsAre("15002 5_100_p", "15002 10_100_p", "15002 0_1_1", "15002 1_1_1", "15003 1"));
  EXPECT_EQ(Requests("a.ab"), 1);
}

TEST_F(BundleDownloadTest, ATamperedArchiveIsNeverSavedAndIsFetchedAgainUntilItMatches) {
  Platform();
  ServeArchives({{"a.ab", "good"}});
  // Only the body is replaced; Versions.txt still carries the hash of "good". Both bodies are four
  // bytes long, so the length cannot give the bad one away.
  ServeFile("a.ab", "evil");
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  // A second request shows that the first answer has been judged and dropped, so the check that no
  // file exists is not made too early.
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
  // One name climbs out with "..", the other is an absolute path. The good name stands last, so it
  // is reached only if the refusals do not end the run.
  ServeFile("Versions.txt", "../evil.ab#1\n/etc/evil.ab#2\nok.ab#3\n");
  ServeFile("ok.ab", "ok");
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(ReadFile(Root() / "ok.ab"), "ok");
  EXPECT_FALSE(std::filesystem::exists(Root().parent_path() / "evil.ab"));
  EXPECT_EQ(log_.Texts(engine::LogLevel::Error).size(), 2u);
  // Refused names are left out of the total: with one archive remaining, the figure is 0.1 + 0.9 =
  // 1 of 1, not of 3.
  EXPECT_THAT(Events(), ::testing::Contains("15002 1_1_x"));
}

TEST_F(BundleDownloadTest, AnAnswerWithoutABodyIsAFailureAndIsNotSaved) {
  Platform();
  ServeFile("Versions.txt", "a.ab#1\n");
  // The status is 200 and version "1" is no hash to compare with, so the empty body itself is the
  // only ground for refusing this answer.
  ServeFile("a.ab", "");
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(StepUntil([this] { return Requests("a.ab") >= 2; }));
  EXPECT_FALSE(std::filesystem::exists(Root() / "a.ab"));
  // An empty answer is handled as a failed try and not as a name to pass over, so the download is
  // still running when the test ends.
  EXPECT_TRUE(tool_->IsDownLoadAsset());
}

TEST_F(BundleDownloadTest, StopTakesEffectAfterTheNextFetchWhichIsNotSaved) {
  Platform();
  ServeArchives({{"a.ab", "a"}, {"b.ab", "b"}});
  // The wish to stop is given before the download starts and has to survive the start: the call
  // below does not clear it.
  tool_->StopDownLoad(true);
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_FALSE(std::filesystem::exists(Root() / "a.ab"));
  // The first figure still goes out, but there is no archive progress and no 15003. A stopped
  // download ends without the event that reports completion.
  EXPECT_THAT(Events(), ElementsAre("15002 5_100_p", "15002 10_100_p", "15002 0_1_x"));
}

TEST_F(BundleDownloadTest, AnUnselectedLocalArchiveKeepsItsFileAndItsModule) {
  Platform();
  ServeArchives({{"games/fish.ab", "f1"}, {"audio/drum.ab", "d1"}});
  tool_->DownLoadAssetBundle({}, {}, 15003, "1");
  ASSERT_TRUE(DownloadEnds());
  // Establishes that the module is there before the narrower run, so the same check afterwards
  // shows that it was kept.
  ASSERT_TRUE(tool_->GameLoaded("drum"));
  // Only games are selected now; the drum archive is left out and keeps its file and entry.
  tool_->DownLoadAssetBundle({"games/"}, {}, 15003, "2");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_TRUE(std::filesystem::exists(Root() / "audio/drum.ab"));
  EXPECT_TRUE(tool_->GameLoaded("drum"));
  EXPECT_TRUE(tool_->GameLoaded("fish"));
}

TEST_F(BundleDownloadTest, ProgressEventsCapTheDownloadedFigureAtTen) {
  // Only the done figure is capped, here from 15 to 10; the total of 100 passes unchanged.
  tool_->UpdateProcessUI(15, 100, "c");
  // 2.8f is about 2.79999995 when widened to double. The text must show the short form "2.8", so
  // the figure has to be formatted as a float.
  tool_->UpdateProcessUI(2.8f, 3, "c");
  EXPECT_THAT(Events(), ElementsAre("15002 10_100_c", "15002 2.8_3_c"));
}

TEST_F(BundleDownloadTest, WriteVersionsWritesAByteOrderMarkAndReadFileSkipsIt) {
  hotupdate::VersionTable table;
  // "b" is set before "a" on purpose: the written file must keep the order of insertion, which a
  // sorted table would turn round.
  table.Set("b", "2");
  table.Set("a", "1");
  // The name is given without its extension: "Versions" stands for Versions.txt in the bundle
  // root, and the same holds for loadTxtFile and deleteTxtFile below.
  ASSERT_TRUE(tool_->writeVersions("Versions", table));
  EXPECT_EQ(LocalList(),
            "\xEF\xBB\xBF"
            "b#2\na#1\n");
  // Without the mark being skipped, the first entry would come back with three extra bytes in
  // front of "b#2". The LF at the end yields no empty third entry, unlike in VersionContent().
  EXPECT_THAT(tool_->loadTxtFile("Versions"), ElementsAre("b#2", "a#1"));
  tool_->deleteTxtFile("Versions");
  // A file that does not exist reads as an empty list, so callers need no separate check for it.
  EXPECT_THAT(tool_->loadTxtFile("Versions"), IsEmpty());
}

// readFile takes a path, which a script must not point outside the client's folders: a relative path is
// a name in the bundle root, an absolute one must lie inside the data folders.
TEST_F(BundleDownloadTest, ReadFileReadsInsideTheClientsFoldersOnly) {
  std::filesystem::create_directories(Root());
  std::ofstream(Root() / "notes.txt") << "in the root\n";
  std::ofstream(data_.Path() / "top.txt") << "in the data folder\n";
  testsupport::TempDir outside;
  std::ofstream(outside / "secret.txt") << "secret\n";
  // This path lies inside the data folder as text but leads out of it on disk. A check that
  // compares path prefixes without resolving links would let it through.
  std::filesystem::create_directory_symlink(outside.Path(), data_.Path() / "link");
  EXPECT_THAT(tool_->readFile("notes.txt"), ElementsAre("in the root"));
  EXPECT_THAT(tool_->readFile((Root() / "notes.txt").string()), ElementsAre("in the root"));
  EXPECT_THAT(tool_->readFile((data_.Path() / "top.txt").string()), ElementsAre("in the data folder"));
  // Started only now, after the permitted reads, so the count of six below covers the refused
  // paths alone.
  engine::LogCapture capture;
  // The paths try the ways out in turn: plain absolute paths, one that climbs with ".." from
  // inside the data folder, one through the link, and a relative one that leaves the bundle root.
  for (const std::string& path :
       {std::string("/etc/passwd"), std::string("/proc/self/environ"), (outside / "secret.txt").string(),
        (data_.Path() / ".." / outside.Path().filename() / "secret.txt").string(),
        (data_.Path() / "link" / "secret.txt").string(), std::string("../../top.txt")})
    EXPECT_THAT(tool_->readFile(path), IsEmpty()) << path;
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error).size(), 6u);
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error)[0],
            "hot update: readFile: /etc/passwd refused: it is not inside the client's data folders");
}

}  // namespace

namespace {

// A fresh Ed25519 key pair as PEM files, and the setting that names the public one (reset afterwards).
class SignedListTest : public BundleDownloadTest {
 protected:
  // The settings are shared by the whole process. With a public key file named there, a version
  // list is accepted only with a signature; the other fixtures leave it empty, and their unsigned
  // lists are taken.
  SignedListTest() {
    testsupport::WriteEd25519KeyPair(keys_ / "private.pem", keys_ / "public.pem");
    framework::Settings::Current().versionListPublicKeyFile = (keys_ / "public.pem").string();
  }
  // Clearing the setting keeps the key from reaching later tests in the same process, which serve
  // unsigned lists and would have them refused.
  ~SignedListTest() override { framework::Settings::Current().versionListPublicKeyFile.clear(); }

  // The signature file of a root whose list is `list` and whose platform files are the ones Platform()
  // serves (or `manifest` for the archive).
  std::string Sign(const std::string& list, std::uint64_t sequence = 1,
                   const std::string& manifest = "manifest archive") {
    // The statement ties one sequence number to the hashes of the list and both platform files, so
    // none of the three can be swapped for one from another root without the signature ceasing to
    // cover it.
    hotupdate::VersionStatement statement{sequence,
                                          {{"Versions.txt", Sha(list)},
                                           {"Android", Sha(manifest)},
                                           {"Android.manifest", Sha("manifest text")}}};
    std::string error;
    auto signature = hotupdate::SignVersionStatement(keys_ / "private.pem", statement, error);
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns a string. After a failure the caller gets an empty signature.
    EXPECT_TRUE(signature) << error;
    return signature.value_or("");
  }
  // The platform step, under a signature file of `sequence` for the list "a.ab#1\n".
  void Platform(std::uint64_t sequence = 1) {
    // The signature has to be on the server before the step starts. The list can follow later,
    // because its hash is worked out here from the known text "a.ab#1\n".
    ServeFile("Versions.txt.sig", Sign("a.ab#1\n", sequence));
    BundleDownloadTest::Platform();
  }

  testsupport::TempDir keys_;
};

TEST_F(SignedListTest, AListWithAGoodSignatureIsUsed) {
  Platform();
  ServeFile("Versions.txt", "a.ab#1\n");
  // This signature carries sequence 1, the same as the platform step's. An equal sequence is
  // accepted; only a lower one counts as older.
  ServeFile("Versions.txt.sig", Sign("a.ab#1\n"));
  ServeFile("a.ab", "a");
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(ReadFile(Root() / "a.ab"), "a");
}

// The sizes file informs only where the signed root covers it: another one leaves the size unknown.
class SignedSizesTest : public SignedListTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SignedSizesTest, ASizesFileCountsOnlyWhenTheSignedRootCoversIt) {
  const bool covered = GetParam();
  // A line is the name, the size in bytes and the hash, so a.ab is announced with 1 byte.
  const std::string sizes = "a.ab#1#" + Sha("a") + "\n";
  Platform();
  // Replaces the three-file statement of Platform() with one that also names the sizes file. In
  // the uncovered case the signed hash belongs to a text giving 9 bytes, so the file actually
  // served does not match it.
  hotupdate::VersionStatement statement{
      1,
      {{"Versions.txt", Sha("a.ab#1\n")},
       {"Android", Sha("manifest archive")},
       {"Android.manifest", Sha("manifest text")},
       {"Versions.txt.sizes", Sha(covered ? sizes : "a.ab#9#" + Sha("a") + "\n")}}};
  std::string error;
  ServeFile("Versions.txt.sig",
            hotupdate::SignVersionStatement(keys_ / "private.pem", statement, error).value());
  ServeFile("Versions.txt", "a.ab#1\n");
  ServeFile("Versions.txt.sizes", sizes);
  ServeFile("a.ab", "a");
  tool_->ReportDownloadBytes(true);
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  // Event 15011 gives the number of archives and then their total size: 1 archive of 1 byte when
  // the sizes file is covered, and -1 for an unknown size when it is not.
  EXPECT_THAT(Events(), ::testing::Contains(covered ? "15011 1_1_x" : "15011 1_-1_x"));
  EXPECT_EQ(log_.Contains(engine::LogLevel::Warning,
                          "hot update: the sizes file is not one the signed root covers; the size of the "
                          "download is unknown"),
            !covered);
  EXPECT_EQ(ReadFile(Root() / "a.ab"), "a");  // either way the download runs
}

INSTANTIATE_TEST_SUITE_P(Both, SignedSizesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Covered" : "NotCovered"; });

// Apart from Nothing and Tampered, the values stand for signatures that verify correctly but
// belong to the wrong list, to an earlier sequence or to other platform files.
enum class Served { Nothing, Tampered, OtherList, Older, OtherPlatformFiles };

struct RefusalCase {
  const char* name;
  Served signature;  // what Versions.txt.sig holds when the bundle download asks for it
  const char* logLine;
};

class SignedListRefusalTest : public SignedListTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SignedListRefusalTest, IsRefusedAndNoArchiveIsFetched) {
  // Sequence 5 becomes the one applied last, which leaves room for an older 4 and a newer 6 in the
  // cases below.
  Platform(5);
  ServeFile("Versions.txt", "a.ab#1\n");
  switch (GetParam().signature) {
    case Served::Nothing:
      server_.Serve("/AssetBundles/Android/Versions.txt.sig", 404, "none");
      break;
    case Served::Tampered: {
      std::string signature = Sign("a.ab#1\n", 5);
      // The second character from the end becomes '0', or '1' if it was '0' already, so the text
      // is sure to differ from the real signature whatever stood there.
      signature[signature.size() - 2] = signature[signature.size() - 2] == '0' ? '1' : '0';
      ServeFile("Versions.txt.sig", signature);
      break;
    }
    case Served::OtherList:
      // Sequence and key are in order; only the hash is that of a list with version 2, so the
      // refusal must come from comparing it with the list that was served.
      ServeFile("Versions.txt.sig", Sign("a.ab#2\n", 5));
      break;
    case Served::Older:
      ServeFile("Versions.txt.sig", Sign("a.ab#1\n", 4));
      break;
    case Served::OtherPlatformFiles:
      // Sequence 6 is newer and the list is covered, so nothing but the hash of the platform
      // archive is wrong. It differs from the one saved by the platform step.
      ServeFile("Versions.txt.sig", Sign("a.ab#1\n", 6, "another manifest"));
      break;
  }
  ServeFile("a.ab", "a");
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  // Unlike a failed fetch, a refused list is not tried again within the call: the download ends by
  // itself, with no 15003 and with VersionContent() left empty.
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
        RefusalCase{"Unsigned", Served::Nothing,
                    "hot update: the server's version list is refused: it is not signed"},
        RefusalCase{"SignatureOfAnotherList", Served::Tampered,
                    "hot update: the server's version list is refused: the signature does not verify; no "
                    "archive is fetched"},
        RefusalCase{"ListNotCovered", Served::OtherList,
                    "hot update: the server's version list is refused: the signature does not cover it; no "
                    "archive is fetched"},
        RefusalCase{"OlderThanApplied", Served::Older,
                    "hot update: the server's version list is refused: it is older than the one applied last "
                    "(sequence 4, applied 5); no archive is fetched"},
        RefusalCase{"PlatformFilesOfAnotherRoot", Served::OtherPlatformFiles,
                    "hot update: the server's version list is refused: its platform files are not the ones "
                    "saved; the platform step must run again; no archive is fetched"}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that replays an older signed root with its files after a newer one was applied.
TEST_F(SignedListTest, AnOlderSignedRootReplayedAfterANewerOneIsRefusedAndChangesNothing) {
  // Stands for a restart of the client on the same data folders. tool_ is pointed at the new
  // component, so the calls further down reach that one and no longer the old one.
  auto restart = [this] {
    tool_->GetGameObject()->SetActive(false);
    tool_ = tool_->GetGameObject()->AddComponent<hotupdate::HotUpdateTool>();
    tool_->GetGameObject()->SetActive(true);
    engine_.Step();
  };
  // Each root is consistent in itself: the list holds the archive's hash, and the signature covers
  // exactly this list and this manifest.
  auto serveRoot = [this](std::uint64_t sequence, const std::string& manifest, const std::string& archive) {
    const std::string list = "a.ab#" + Sha(archive) + "\n";
    ServeFile("Android", manifest);
    ServeFile("Android.manifest", "manifest text");
    ServeFile("Versions.txt", list);
    ServeFile("Versions.txt.sig", Sign(list, sequence, manifest));
    ServeFile("a.ab", archive);
  };
  for (std::uint64_t sequence : {1, 2}) {
    serveRoot(sequence, "manifest " + std::to_string(sequence), "a" + std::to_string(sequence));
    restart();
    tool_->DownLoadPlatformAsset("p");
    ASSERT_TRUE(StepUntil([this] { return tool_->PlateformAssetFinished(); }));
    tool_->DownLoadAssetBundle({}, {}, 15003, "x");
    ASSERT_TRUE(DownloadEnds());
    EXPECT_EQ(ReadFile(Root() / "a.ab"), "a" + std::to_string(sequence));
  }
  // The replayed root is complete and correctly signed, so the sequence number alone tells it from
  // a valid update. The tool must have kept the applied sequence across the restart.
  serveRoot(1, "manifest 1", "a1");
  restart();
  tool_->DownLoadPlatformAsset("p");
  // 200 frames of 1/40 s are 5 s of game time, enough for several tries, none of which may let the
  // step finish.
  StepFrames(200);
  EXPECT_FALSE(tool_->PlateformAssetFinished());
  // One request for each of the two good runs and none for the replay: the signature file is
  // judged before the platform archive is asked for, so the saved files stay as they were.
  EXPECT_EQ(Requests("Android"), 2);
  EXPECT_EQ(ReadFile(Root() / "Android"), "manifest 2");
  EXPECT_EQ(ReadFile(Root() / "a.ab"), "a2");
  EXPECT_THAT(log_.Texts(engine::LogLevel::Error),
              ::testing::Contains(::testing::StartsWith(
                  "hot update: the server's signature file is refused: it is older than the one applied last "
                  "(sequence 1, applied 2); trying again in")));
}

}  // namespace

namespace {

TEST_F(BundleDownloadTest, ArchivesAreFetchedInParallelAndAheadButSavedAndReportedInListOrder) {
  tool_->SetParallelDownloads(2);
  Platform();
  std::vector<std::pair<std::string, std::string>> archives;
  for (char c = 'a'; c <= 'j'; ++c)
    archives.push_back({std::string(1, c) + ".ab", std::string(1, c)});
  ServeArchives(archives);
  // A held answer counts as a request but delivers nothing until Release(), which keeps the head
  // of the list open for as long as the test wants.
  server_.Serve("/AssetBundles/Android/a.ab",
                HttpTestServer::Answer{.status = 200, .body = "a", .held = true});
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  // While the first archive is held, the second transfer goes on with the ones behind it, up to four
  // times the parallel count ahead: i and j wait for room.
  ASSERT_TRUE(StepUntil([this] { return Requests("a.ab") == 1 && Requests("h.ab") == 1; }));
  // Gives the tool time to overstep the window; without these frames the two zero counts below
  // would prove little.
  StepFrames(10);
  EXPECT_EQ(Requests("i.ab"), 0);
  EXPECT_EQ(Requests("j.ab"), 0);
  // b.ab has long been answered, but saving follows the list order, so it must wait for a.ab, and
  // no progress beyond "0_1" is reported.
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

// The byte events go to a script that asked for them, beside the 15002 events, which stay as they were.
// (Scripts that did not ask are every other test here: they see the 15002 events alone.)
TEST_F(BundleDownloadTest, AScriptThatAsksForByteProgressGetsTheBytesSoFarAndTheFiguresAtTheEnd) {
  tool_->SetParallelDownloads(2);
  tool_->ReportDownloadBytes(true);
  Platform();
  // 3 << 20 is 3145728 bytes, that is 3 MiB.
  const std::string large(3 << 20, 'L');  // past the in-memory bound: it arrives into its file
  ServeArchives({{"a.ab", "aaaa"}, {"b.ab", large}, {"c.ab", "cc"}});
  server_.Serve("/AssetBundles/Android/a.ab",
                HttpTestServer::Answer{.status = 200, .body = "aaaa", .held = true});
  std::vector<hotupdate::DownloadProgress> reports;
  // The callback writes into the local vector above, so it has to be taken off again with an empty
  // function before this test returns.
  hotupdate::WatchDownloads([&](const hotupdate::DownloadProgress& p) { reports.push_back(p); });
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  // While the head is held, the archives behind it arrive and count (a report every 100 ms at most).
  const std::string behindHead = "15010 " + std::to_string((3 << 20) + 2) + "_-1_";
  ASSERT_TRUE(StepUntil([&] {
    const std::vector<std::string> events = Events();
    return !events.empty() && events.back().starts_with(behindHead);
  }));
  server_.Release("/AssetBundles/Android/a.ab");
  ASSERT_TRUE(DownloadEnds());
  hotupdate::WatchDownloads({});
  std::vector<std::string> partEvents;
  std::vector<std::string> byteEvents;
  // Sorted into two lists because the number of 15010 events depends on timing, while the other
  // events have a fixed number and order that can be compared exactly.
  for (const std::string& event : Events())
    (event.starts_with("15010 ") ? byteEvents : partEvents).push_back(event);
  // No sizes file on this server: the size before the download is unknown.
  EXPECT_THAT(partEvents, ElementsAre("15002 5_100_p", "15002 10_100_p", "15002 0_1_x", "15011 3_-1_x",
                                      "15002 1.2_3_x", "15002 2.1_3_x", "15002 3_3_x", "15003 x"));
  ASSERT_GE(byteEvents.size(), 2u);
  // All three archives together are 3145728 + 4 + 2 = 3145734 bytes. The third figure varies from
  // run to run, so the pattern only asks for digits.
  EXPECT_THAT(byteEvents.back(),
              ::testing::MatchesRegex("15010 " + std::to_string((3 << 20) + 6) + "_-1_[0-9]+_x"));
  EXPECT_EQ(Events()[Events().size() - 2], byteEvents.back());  // the last figures, then the final event
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().bytesDone, (3u << 20) + 6);
  EXPECT_TRUE(reports.back().finished);
  // The watcher sees an unknown total as an empty value, where the event text shows -1.
  EXPECT_FALSE(reports.back().bytesTotal);
}

}  // namespace

namespace {

// A success other than 200 (a part of the file, a switch to another protocol) is no list and no archive.
class IncompleteAnswerTest : public BundleDownloadTest, public ::testing::WithParamInterface<int> {};

TEST_P(IncompleteAnswerTest, IsNeitherAListNorAnArchive) {
  const int status = GetParam();
  const std::string refusal = "HTTP " + std::to_string(status) + " is not a complete body";
  // Counts the warnings that name this status, whichever file they concern. Warnings about other
  // failures do not enter into it.
  auto refused = [&] {
    auto texts = log_.Texts(engine::LogLevel::Warning);
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& text) { return text.find(refusal) != std::string::npos; });
  };
  Platform();
  // The body is a well-formed list, so the status alone can be the reason for not using it.
  server_.Serve("/AssetBundles/Android/Versions.txt", status, "a.ab#1\n");
  ServeFile("a.ab", "a");
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(StepUntil([&] { return Requests("Versions.txt") >= 2; }));
  EXPECT_EQ(Requests("a.ab"), 0);
  EXPECT_TRUE(tool_->VersionContent().empty());
  EXPECT_GE(refused(), 1);

  // The list is now good and the fault moves to the archive, so the same rule is tested for both
  // kinds of file in one run.
  ServeFile("Versions.txt", "a.ab#1\n");
  server_.Serve("/AssetBundles/Android/a.ab", status, "a");
  ASSERT_TRUE(StepUntil([&] { return Requests("a.ab") >= 2; }));
  EXPECT_FALSE(std::filesystem::exists(Root() / "a.ab"));
  EXPECT_GE(refused(), 2);
  ServeFile("a.ab", "a");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(ReadFile(Root() / "a.ab"), "a");
}

// 206 is a partial body, 101 a protocol switch, 203 a body altered on the way and 204 no body.
// Three of them are 2xx codes, so a test for "2xx" alone would be too wide.
INSTANTIATE_TEST_SUITE_P(Statuses, IncompleteAnswerTest, ::testing::Values(206, 101, 203, 204));

TEST_F(BundleDownloadTest, AnEventIdOutsideSixteenBitsIsTruncatedWithAWarningAndTheDownloadRuns) {
  struct Case {
    double given;
    std::uint16_t sent;
  };
  // The fraction is dropped and the rest taken modulo 65536: 80539 - 65536 = 15003, -1 gives
  // 65535, and 65536 gives 0. A double near 1e30 is a multiple of 65536, so it gives 0 as well.
  for (const Case& c : {Case{15003, 15003}, Case{15003.9, 15003}, Case{80539, 15003}, Case{-1, 65535},
                        Case{65536, 0}, Case{-65536 + 15003, 15003}, Case{1e30, 0}})
    EXPECT_EQ(hotupdate::HotUpdateTool::EventIdOf(c.given), c.sent) << c.given;

  Platform();
  ServeArchives({{"a.ab", "a"}});
  // The bad ID must not stop the download. It runs to its end and closes with the truncated ID,
  // and the warning names both numbers.
  tool_->DownLoadAssetBundle({}, {}, 80539, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(ReadFile(Root() / "a.ab"), "a");
  EXPECT_EQ(Events().back(), "15003 x");
  EXPECT_TRUE(
      log_.Contains(engine::LogLevel::Warning,
                    "HotUpdateTool: DownLoadAssetBundle event ID 80539 is no 16-bit message ID; 15003 "
                    "is sent"));
}

TEST_F(BundleDownloadTest, ThePackagedListIsReadOnceAndKeptButAMissingOneIsTriedAgain) {
  // Looking for the packaged list leaves this line in the log each time, so counting the lines
  // counts the attempts.
  auto packagedReads = [this] {
    auto texts = log_.Texts(engine::LogLevel::Info);
    return std::count(texts.begin(), texts.end(), "down load local file name is:Versions.txt");
  };
  Platform();
  ServeArchives({{"a.ab", "a"}});
  tool_->DownLoadAssetBundle({}, {}, 15003, "1");
  ASSERT_TRUE(DownloadEnds());
  tool_->DownLoadAssetBundle({}, {}, 15003, "2");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(packagedReads(), 2);  // none packaged yet: each download looks again

  std::filesystem::create_directories(PackagedRoot());
  std::ofstream(PackagedRoot() / "Versions.txt") << "a.ab#" << Sha("a") << "\n";
  for (const char* run : {"3", "4", "5"}) {
    tool_->DownLoadAssetBundle({}, {}, 15003, run);
    ASSERT_TRUE(DownloadEnds());
  }
  // The two earlier looks plus one for run "3", which found the list. Runs "4" and "5" use the
  // list kept from then on.
  EXPECT_EQ(packagedReads(), 3);
}

}  // namespace

namespace {

// Names that can never be saved as a file beside good ones: each is logged and passed over, the good
// ones are committed and the download ends with its event.
struct UnsavableCase {
  const char* label;
  std::string name;
  // The folder gets a subfolder "inner", so it is not empty and cannot simply be removed or
  // replaced to make room for the file.
  bool folderAtItsPlace;
  std::string logged = "";
  // Names a plain file created in the root before the download, at the place where the archive's
  // folder would have to be: "plain" blocks "plain/x.ab". Null means that no such file is made.
  const char* fileMadeBefore = nullptr;  // the error's start, when not "hot update: <name> cannot be saved"
};

class UnsavableNameTest : public BundleDownloadTest, public ::testing::WithParamInterface<UnsavableCase> {};

TEST_P(UnsavableNameTest, IsLoggedAndSkippedAndTheGoodArchivesAreCommitted) {
  const UnsavableCase& c = GetParam();
  Platform();
  if (c.folderAtItsPlace) std::filesystem::create_directories(Root() / c.name / "inner");
  if (c.fileMadeBefore) std::ofstream(Root() / c.fileMadeBefore) << "a file";
  // The bad name stands second, with good ones on both sides, so b.ab and c.ab show that the run
  // goes on behind it.
  ServeArchives({{"a.ab", "a"}, {c.name, "bad"}, {"b.ab", "b"}, {"c.ab", "c"}});
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(Events().back(), "15003 x");
  // A name may be ruled out before it is fetched or fail at its save, so zero and one request are
  // both fine. Two would mean that a hopeless name is tried again.
  EXPECT_LE(Requests(c.name), 1);
  for (const char* good : {"a.ab", "b.ab", "c.ab"}) {
    EXPECT_EQ(Requests(good), 1) << good;
    EXPECT_EQ(ReadFile(Root() / good), std::string(1, good[0]));
  }
  // The bad name is missing from the local list, which thus names only archives that are really on
  // disk.
  EXPECT_EQ(LocalList(),
            "\xEF\xBB\xBF"
            "a.ab#" +
                Sha("a") + "\nb.ab#" + Sha("b") + "\nc.ab#" + Sha("c") + "\n");
  auto errors = log_.Texts(engine::LogLevel::Error);
  const std::string logged = c.logged.empty() ? "hot update: " + c.name + " cannot be saved" : c.logged;
  EXPECT_THAT(errors, ::testing::Contains(::testing::StartsWith(logged)));
  EXPECT_FALSE(tool_->GameLoaded("taken"));
}

TEST_F(BundleDownloadTest, AFolderThatTakesAnArchivesPlaceDuringTheDownloadFailsItsSaveOnceAndIsPassedOver) {
  Platform();
  ServeArchives({{"a.ab", "a"}, {"late.ab", "late"}, {"b.ab", "b"}});
  server_.Serve("/AssetBundles/Android/late.ab",
                HttpTestServer::Answer{.status = 200, .body = "late", .held = true});
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  // Waiting for the request makes sure the place was still free when the archive was chosen. The
  // folder made next can therefore only be noticed at the save.
  ASSERT_TRUE(StepUntil([this] { return Requests("late.ab") == 1; }));
  std::filesystem::create_directories(Root() / "late.ab" / "inner");
  server_.Release("/AssetBundles/Android/late.ab");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(Events().back(), "15003 x");
  // The bytes arrived correctly and it is the place that fails, so fetching again would not help
  // and must not happen.
  EXPECT_EQ(Requests("late.ab"), 1);
  EXPECT_EQ(LocalList(),
            "\xEF\xBB\xBF"
            "a.ab#" +
                Sha("a") + "\nb.ab#" + Sha("b") + "\n");
  EXPECT_TRUE(
      log_.Contains(engine::LogLevel::Error,
                    "hot update: late.ab cannot be saved (a folder is at its place); it is passed over"));
}

// File names on the usual Linux file systems end at 255 bytes. The 300-byte name is well past
// that, and the 256-byte folder just one over, which is reported with its own wording.
INSTANTIATE_TEST_SUITE_P(
    Names, UnsavableNameTest,
    ::testing::Values(UnsavableCase{"FolderAtItsPlace", "games/taken.ab", true},
                      UnsavableCase{"FolderAtItsPlaceInTheRoot", "taken.ab", true},
                      UnsavableCase{"TrailingSlash", "sub/", false}, UnsavableCase{"Dot", ".", false},
                      UnsavableCase{"DotInFolder", "games/.", false},
                      UnsavableCase{"ThreeHundredBytes", std::string(300, 'n'), false},
                      UnsavableCase{"FileAtItsFolder", "plain/x.ab", false, "", "plain"},
                      UnsavableCase{"LongFolder", std::string(256, 'f') + "/x.ab", false,
                                    "hot update: bundle file refused: name '" + std::string(256, 'f')}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// This process's resident memory now, in bytes.
std::size_t ResidentBytes() {
  // Linux gives the figure as a line such as "VmRSS:    2048 kB". The first six characters are the
  // label, stoull skips the blanks and stops at the unit, and 2048 * 1024 makes 2097152 bytes.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
  // Reached where the file or the line is absent; growth then comes out as 0.
  return 0;
}

TEST_F(BundleDownloadTest, WhileTheFirstArchiveDripsTheLargeOnesBehindItWaitOnDiskNotInMemory) {
  // Sixteen archives of 12 MiB are 192 MiB. With four parallel downloads the window is 16 entries,
  // the head and big0 to big14, so 15 * 12 = 180 MiB can arrive while the head is held.
  constexpr std::size_t kBehind = 16, kSize = std::size_t{12} << 20;
  tool_->SetParallelDownloads(4);
  Platform();
  std::vector<std::pair<std::string, std::string>> archives = {{"head.ab", "the head"}};
  for (std::size_t i = 0; i < kBehind; ++i)
    archives.push_back({"big" + std::to_string(i) + ".ab", std::string(kSize, static_cast<char>('a' + i))});
  ServeArchives(archives);
  // The head answers nothing until released: every transfer behind it has to wait somewhere.
  server_.Serve("/AssetBundles/Android/head.ab",
                HttpTestServer::Answer{.status = 200, .body = "the head", .held = true});
  // Measured after the bodies have been built and handed to the server, because these copies live
  // in the same process and would otherwise count as the tool's growth.
  const std::size_t before = ResidentBytes();
  std::size_t peak = before;
  auto sample = [&] { peak = std::max(peak, ResidentBytes()); };
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  // The window: four times the parallel count, the head included.
  ASSERT_TRUE(StepUntil([&] {
    sample();
    // A request for big14.ab alone does not mean that it has arrived. One remaining active
    // transfer, the held head, shows that all fifteen behind it are complete.
    return Requests("big14.ab") == 1 && engine::WebRequestService::Instance().ActiveCount() == 1;
  }));
  StepFrames(5);
  sample();
  EXPECT_EQ(Requests("big15.ab"), 0);
  const std::size_t grown = peak - std::min(peak, before);
  std::cout << "peak resident growth with the head held and " << kBehind - 1 << " archives of "
            << (kSize >> 20) << " MiB fetched behind it: " << (grown >> 20) << " MiB\n";
  RecordProperty("peak_growth_mib", std::to_string(grown >> 20));
  // With 180 MiB fetched, growth below 64 MiB is possible only if the waiting archives are not
  // kept in memory.
  EXPECT_LT(grown, std::size_t{64} << 20);

  server_.Release("/AssetBundles/Android/head.ab");
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(Events().back(), "15003 x");
  for (std::size_t i = 0; i < kBehind; ++i) {
    const auto place = Root() / ("big" + std::to_string(i) + ".ab");
    ASSERT_EQ(std::filesystem::file_size(place), kSize);
    // archives[0] is the head, hence the i + 1. Comparing hashes keeps a failure message short,
    // where comparing the contents would print 12 MiB twice.
    EXPECT_EQ(Sha(ReadFile(place)), Sha(archives[i + 1].second));
  }
  // Waiting archives lie in the root under names containing ".tmp-". Once the download has ended,
  // each must have been moved to its place or removed.
  std::size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Root()))
    leftovers += entry.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(leftovers, 0u);
}

// A large archive that does not match its version is never saved, and its file does not stay.
TEST_F(BundleDownloadTest, ALargeArchiveThatDoesNotMatchItsVersionLeavesNoFileAndIsFetchedAgain) {
  Platform();
  const std::string good(std::size_t{3} << 20, 'g');
  ServeArchives({{"large.ab", good}});
  std::string bad = good;
  // One byte in the middle is changed and the length stays the same, so the fault shows only in
  // the hash over the whole file.
  bad[bad.size() / 2] = 'b';
  ServeFile("large.ab", bad);
  tool_->DownLoadAssetBundle({}, {}, 15003, "x");
  // Right after the mismatch, while the next try waits for its pause.
  const std::string mismatch =
      "hot update: large.ab does not match its version " + Sha(good) + ", trying again in 0.5 s";
  ASSERT_TRUE(StepUntil([&] { return log_.Contains(engine::LogLevel::Warning, mismatch); }));
  // Counted during the pause, before the next try opens a file of its own, so a file found here
  // would be the rejected one.
  std::size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Root()))
    leftovers += entry.path().filename().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(leftovers, 0u);
  EXPECT_FALSE(std::filesystem::exists(Root() / "large.ab"));
  ServeFile("large.ab", good);
  ASSERT_TRUE(DownloadEnds());
  EXPECT_EQ(ReadFile(Root() / "large.ab"), good);
}

}  // namespace

// One archive load with its progress and finish calls, the reader of an open archive, and the manifest.

#include "assets/iab_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/bundle_fixture.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text_asset.h"

namespace {

using assetstest::PackedBundleTest;
using ::testing::ElementsAre;
using ::testing::Pair;

// Runs single archive loads as routines on a host object, stepping the engine by hand and checking
// the calls the loader makes on the way. Progress reports and finish calls go into one list, so
// the tests can check their order against each other. A loader needs its bundle name and path
// before CommonLoad starts, and its resources can be read only once the archive has opened. The
// remaining tests use the archive reader directly and the shared manifest reader, both on the
// bundles that the base fixture packs for every test.
class IABLoaderTest : public PackedBundleTest {
 protected:
  // A loader of archive `bundle` whose finish call is logged into `progress_`'s reports as ("finish", -1).
  std::unique_ptr<assets::IABLoader> Loader(const std::string& bundle) {
    // The finish callback captures the fixture, which outlives the loaders the tests hold as
    // locals. The value -1 lies outside the progress range, so a finish call cannot be mistaken
    // for a report.
    auto loader = std::make_unique<assets::IABLoader>(progress_.Callback(), [this](const std::string& name) {
      progress_.reports.emplace_back("finish " + name, -1.0f);
    });
    loader->SetSceneName("S");
    loader->SetBundleName(bundle);
    // The path is not checked here; a bundle that does not exist shows up only when the load tries
    // to open it.
    loader->SetBundlePath((Root() / bundle).string());
    return loader;
  }
};

TEST_F(IABLoaderTest, ReportsEachFrameThenFinishesBeforeTheLastReport) {
  auto loader = Loader("C");
  EXPECT_EQ(loader->GetSingleResource("c.txt"), nullptr);  // not open yet, and quiet about it
  engine::LogCapture capture;
  host_->StartRoutine(loader->CommonLoad());
  EXPECT_THAT(progress_.reports, ElementsAre(Pair("C", 0.0f)));  // the starting call reports once, below 1
  Frame();
  // The finish call comes between the two reports, so a callback that sees 1 can rely on finish
  // having already run.
  EXPECT_THAT(progress_.reports, ElementsAre(Pair("C", 0.0f), Pair("finish C", -1.0f), Pair("C", 1.0f)));
  EXPECT_TRUE(loader->HasReader());
  EXPECT_EQ(loader->commonResLoaderProcess, 1.0f);
  Frame();  // the routine ends after the completion frame, without reporting again
  Frame();
  EXPECT_EQ(progress_.reports.size(), 3u);
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(loader->GetSingleResource("c.txt"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text(), "text of c");
  // The texture icons.png and its one sprite, "left".
  EXPECT_EQ(loader->GetMutiResources("icons.png").size(), 2u);
  EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(IABLoaderTest, ATrueProgressAnswerEndsTheLoadWithoutReaderOrFinish) {
  auto loader = Loader("C");
  // Must be set before the routine starts, because the first report is made within StartRoutine
  // and its answer already decides.
  progress_.answer = true;
  host_->StartRoutine(loader->CommonLoad());
  // More frames than a load needs, so a late finish call or reader would be noticed.
  Frames(3);
  EXPECT_THAT(progress_.reports, ElementsAre(Pair("C", 0.0f)));
  EXPECT_FALSE(loader->HasReader());
  EXPECT_EQ(loader->GetSingleResource("c.txt"), nullptr);
}

TEST_F(IABLoaderTest, AFailedOpenLogsAndCompletesWithoutReader) {
  auto loader = Loader("missing");
  engine::LogCapture capture;
  host_->StartRoutine(loader->CommonLoad());
  Frames(2);
  // The same sequence as for a successful load: a failure still finishes and reaches 1, so whoever
  // waits is released. HasReader is what tells the two apart.
  EXPECT_THAT(progress_.reports,
              ElementsAre(Pair("missing", 0.0f), Pair("finish missing", -1.0f), Pair("missing", 1.0f)));
  EXPECT_FALSE(loader->HasReader());
  EXPECT_TRUE(capture.Contains(
      engine::LogLevel::Error,
      "bundle missing failed to open: " + (Root() / "missing").string() + ": cannot open the file: No such file or directory"));
}

TEST_F(IABLoaderTest, DisposingWhileLoadingDropsTheResult) {
  auto loader = Loader("C");
  host_->StartRoutine(loader->CommonLoad());
  // Comes after the open has started but before any frame could deliver its result.
  loader->Dispose();
  Frames(2);
  // Only the report from the starting call remains; neither the finish call nor the final report
  // follows.
  EXPECT_THAT(progress_.reports, ElementsAre(Pair("C", 0.0f)));
  EXPECT_FALSE(loader->HasReader());
}

TEST_F(IABLoaderTest, DisposeUnloadsTheArchiveButKeepsWhatWasRead) {
  auto loader = Loader("C");
  host_->StartRoutine(loader->CommonLoad());
  Frame();
  auto text = loader->GetSingleResource("c.txt");
  // Taken after the load, so the drop by one below is this loader's archive.
  std::size_t open = engine::Archive::OpenCount();
  loader->Dispose();
  EXPECT_EQ(engine::Archive::OpenCount(), open - 1);
  EXPECT_EQ(loader->GetSingleResource("c.txt"), nullptr);
  // Disposing closes the archive without dropping its objects, as Unload(false) does.
  EXPECT_TRUE(engine::Assets::Contains(*text));
}

TEST_F(IABLoaderTest, MissingNamesAreLoggedTheWayTheReaderSaysSo) {
  auto archive = engine::Archive::LoadFromFile((Root() / "C").string());
  // Built on an archive opened here, so the log lines checked below come from the reader without a
  // loader involved.
  assets::IABResLoader reader(archive);
  engine::LogCapture single;
  EXPECT_EQ(reader.LoadResource("nope"), nullptr);
  // A failed single lookup first lists the names the archive does have, then warns with the
  // missing one. The sprite "left" is not listed, being a sub-asset.
  EXPECT_THAT(single.Entries(),
              ElementsAre(engine::LogEntry{engine::LogLevel::Info, "ABResource contain asset name:c.txt"},
                          engine::LogEntry{engine::LogLevel::Info, "ABResource contain asset name:icons.png"},
                          engine::LogEntry{engine::LogLevel::Info,
                                           "ABResource contain asset name:tree.template.json"},
                          engine::LogEntry{engine::LogLevel::Warning, "res not contain:nope"}));
  engine::LogCapture multi;
  EXPECT_TRUE(reader.LoadResources("nope").empty());
  // The lookup for several objects warns without the name and without the list, so the two forms
  // must be matched separately.
  EXPECT_THAT(multi.Entries(), ElementsAre(engine::LogEntry{engine::LogLevel::Warning, "res not contain"}));
  reader.Dispose();
  engine::LogCapture closed;
  // c.txt is in the archive, yet after Dispose it is reported like any unknown name.
  EXPECT_EQ(reader.LoadResource("c.txt"), nullptr);
  EXPECT_THAT(closed.Texts(engine::LogLevel::Warning), ElementsAre("res not contain:c.txt"));
}

TEST_F(IABLoaderTest, ManifestListsFullDependenciesInOrder) {
  // A process-wide instance; the fixture's Pack pointed it at this test's bundle root and loaded
  // it.
  auto& manifest = assets::IABManifestLoader::Instance();
  EXPECT_TRUE(manifest.IsLoadFinish());
  // C is needed by A directly and again through B, but is listed once.
  EXPECT_THAT(manifest.GetDependence("A"), ElementsAre("B", "C"));
  EXPECT_THAT(manifest.GetDependence("B"), ElementsAre("C"));
  EXPECT_TRUE(manifest.GetDependence("C").empty());
  // An unknown bundle gives the same empty list as one without dependencies, so the result cannot
  // tell them apart.
  EXPECT_TRUE(manifest.GetDependence("unknown").empty());
  // Held across the unload so that there is still an object to ask the Assets table about.
  auto held = manifest.assetManifest;
  manifest.UnloadManifest();
  // Unloading does not reset the flag: it says that loading has ended, not that a manifest is
  // present.
  EXPECT_TRUE(manifest.IsLoadFinish());
  EXPECT_FALSE(engine::Assets::Contains(*held));
}

TEST_F(IABLoaderTest, AMissingManifestLeavesEmptyListsWithALogLine) {
  // The manifest is the file named after the bundle root's own folder, Android.
  std::filesystem::remove(Root() / "Android");
  auto& manifest = assets::IABManifestLoader::Instance();
  // Reset by hand because the load in SetUp already left it true; otherwise the check below would
  // pass without the second load doing anything.
  manifest.isLoadFinish = false;
  engine::LogCapture capture;
  manifest.LoadManifest();
  EXPECT_TRUE(manifest.IsLoadFinish());
  // A had dependencies after SetUp, so the empty list also shows that the failed load keeps
  // nothing from the earlier manifest.
  EXPECT_TRUE(manifest.GetDependence("A").empty());
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "manifest " + (Root() / "Android").string() +
                                                            " cannot be opened: cannot open the file: No such file or directory"));
}

}  // namespace

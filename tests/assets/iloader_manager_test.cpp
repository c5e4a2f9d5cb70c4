// Scene name tables behind the loader facade: registration, translation and the process-wide releases.

#include "assets/iloader_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/loader_fixture.h"
#include "engine/log.h"

namespace {

using assetstest::LoaderTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the loader facade, which translates a scene's logical bundle names, such as "c" in scene
// A, into archive names such as "C". Each scene has its own name table, while the archives and
// cached objects below belong to the whole process, so a release asked for one scene can reach the
// others. A scene must be registered before LoadAsset accepts it. The tests follow which calls
// register a scene, which ones only look, and which log lines tell the cases apart.
class ILoaderManagerTest : public LoaderTest {
 protected:
  // Loads the logical bundle through the facade and waits until it is open.
  void Load(const std::string& scene, const std::string& bundle) {
    // This query also registers the scene if it is new. Without it LoadAsset would refuse, as it
    // does for the unregistered scene Q further down.
    ASSERT_FALSE(loader_->IsLoadingAssetBundle(scene, bundle));
    ASSERT_TRUE(loader_->LoadAsset(scene, bundle, progress_.Callback()));
    ASSERT_TRUE(FramesUntil([&] { return loader_->IsLoadingBundleFinish(scene, bundle); }));
  }
};

TEST_F(ILoaderManagerTest, WakesWithTheManifestAndGoesWithoutReleasing) {
  EXPECT_EQ(assets::ILoaderManager::Instance(), loader_);
  engine::LogCapture capture;
  auto* second = engine::GameObject::Create("other")->AddComponent<assets::ILoaderManager>();
  EXPECT_THAT(capture.Texts(engine::LogLevel::Info), ElementsAre("load manifest finished"));
  // The newest facade to wake takes over Instance; loader_ stays usable through its own pointer.
  EXPECT_EQ(assets::ILoaderManager::Instance(), second);
  engine::Destroy(second);
  Load("A", "c");
  engine::Destroy(loader_);
  // The frame lets the destruction take effect before the checks.
  Frame();
  EXPECT_EQ(assets::ILoaderManager::Instance(), nullptr);
  EXPECT_TRUE(assets::IABManager::IsLoadingAssetBundle("C"));  // archives outlive the facade
}

TEST_F(ILoaderManagerTest, ReleasingAllArchivesOfOneSceneReleasesThoseOfEveryScene) {
  Load("B", "d");
  Load("A", "c");
  // Puts d.txt into the object cache, so the later IsCached check has something to find.
  ASSERT_TRUE(loader_->GetSingleResource("B", "d", "d.txt"));
  loader_->UnLoadAllAssetBundle("A");
  EXPECT_EQ(assets::IABManager::LoadHelper().Size(), 0u);  // D was loaded for scene B
  EXPECT_FALSE(loader_->IsRegistered("A"));
  EXPECT_TRUE(loader_->IsRegistered("B"));
  EXPECT_EQ(loader_->GetBundleRelateName("B", "d"), "D");  // B keeps its table
  EXPECT_TRUE(loader_->IsCached("B", "D"));                // and objects stay cached

  // Asking about scene A registers it again, with its record read anew.
  EXPECT_FALSE(loader_->IsLoadingAssetBundle("A", "c"));
  EXPECT_TRUE(loader_->IsRegistered("A"));
  EXPECT_EQ(loader_->GetBundleRelateName("A", "c"), "C");
}

TEST_F(ILoaderManagerTest, ReleasingArchivesAndObjectsTogetherEmptiesBothTables) {
  Load("A", "a");
  // C can be read although only "a" was asked for, since it opened as a dependency. The read also
  // gives the object table an entry to lose.
  ASSERT_TRUE(loader_->GetSingleResource("A", "c", "c.txt"));
  loader_->UnLoadAllAssetBundleAndResObjs("B");  // B is not registered: nothing happens
  // The three records are A, B and C.
  EXPECT_EQ(assets::IABManager::LoadHelper().Size(), 3u);
  loader_->UnLoadAllAssetBundleAndResObjs("A");
  EXPECT_EQ(assets::IABManager::LoadHelper().Size(), 0u);
  EXPECT_EQ(assets::IABManager::LoadObj().Size(), 0u);
  EXPECT_FALSE(loader_->IsRegistered("A"));
}

TEST_F(ILoaderManagerTest, FinishQueriesDoNotRegisterButLoadingQueriesDo) {
  engine::LogCapture capture;
  // An unregistered scene answers false without a log line and stays unregistered.
  EXPECT_FALSE(loader_->IsLoadingBundleFinish("A", "c"));
  EXPECT_FALSE(loader_->IsRegistered("A"));
  EXPECT_THAT(capture.Entries(), IsEmpty());
  EXPECT_FALSE(loader_->IsLoadingAssetBundle("A", "c"));
  EXPECT_TRUE(loader_->IsRegistered("A"));
  EXPECT_FALSE(loader_->IsLoadingAssetBundle("A", "zz"));
  EXPECT_THAT(capture.Texts(engine::LogLevel::Warning), ElementsAre("A not contain bundle:zz"));
  capture.Clear();
  // The same unknown name gives a different line here than from the loading query, so the log
  // shows which of the two was asked.
  EXPECT_FALSE(loader_->IsLoadingBundleFinish("A", "zz"));
  EXPECT_THAT(capture.Texts(engine::LogLevel::Warning), ElementsAre("is not contain bundle:zz"));
}

TEST_F(ILoaderManagerTest, UnknownLogicalNamesAreLoggedExceptByTheArchiveRelease) {
  // Registers the scene first, so each failure below comes from the bundle name and not from the
  // scene.
  loader_->ReadConfig("A");
  engine::LogCapture capture;
  loader_->UnLoadAssetBundle("A", "zz");
  EXPECT_THAT(capture.Entries(), IsEmpty());
  EXPECT_EQ(loader_->GetSingleResource("A", "zz", "x"), nullptr);
  EXPECT_THAT(loader_->GetMutiResources("A", "zz", "x"), IsEmpty());
  loader_->UnLoadResObj("A", "zz", "x");
  loader_->UnLoadBundleResObjs("A", "zz");
  EXPECT_FALSE(loader_->LoadAsset("A", "zz", progress_.Callback()));
  // One line for each of the five calls after the silent archive release: two reads, two object
  // releases and the load.
  EXPECT_THAT(
      capture.Texts(engine::LogLevel::Warning),
      ElementsAre("Don't contain the bundle:zz", "Don't contain the bundle:zz", "Don't contain the bundle:zz",
                  "Don't contain the bundle:zz", "Don't contain the bundle:zz"));
}

TEST_F(ILoaderManagerTest, UnregisteredScenesAnswerEmptyWithTheirLogLines) {
  engine::LogCapture capture;
  EXPECT_EQ(loader_->GetSingleResource("Q", "c", "c.txt"), nullptr);
  EXPECT_THAT(loader_->GetMutiResources("Q", "c", "c.txt"), IsEmpty());
  EXPECT_FALSE(loader_->LoadAsset("Q", "c", progress_.Callback()));
  EXPECT_FALSE(loader_->IsCached("Q", "C"));
  EXPECT_EQ(loader_->GetBundleRelateName("Q", "c"), std::nullopt);
  loader_->LoadCallBack("Q", "C");
  loader_->UnLoadResObj("Q", "c", "c.txt");  // the releases stay quiet
  loader_->UnLoadAllAssetBundle("Q");
  // In call order: two lines from the reads, three from LoadAsset, IsCached and
  // GetBundleRelateName, and the last from LoadCallBack, which names the archive rather than the
  // scene.
  EXPECT_THAT(
      capture.Texts(engine::LogLevel::Warning),
      ElementsAre("sceneName is:Q bundle name is:c is not load",
                  "sceneName is:Q bundle name is:c is not load", "scene is not registered:Q",
                  "scene is not registered:Q", "scene is not registered:Q", "bundle name is not contain :C"));
  EXPECT_FALSE(loader_->IsRegistered("Q"));
}

TEST_F(ILoaderManagerTest, ASceneWithoutARecordGetsAnEmptyTable) {
  engine::LogCapture capture;
  // The record's file name is built from the scene name plus "Record.txt". When it is missing the
  // scene is still registered, with an empty table, so the bundle lookup fails as well.
  EXPECT_FALSE(loader_->IsLoadingAssetBundle("Nowhere", "c"));
  EXPECT_TRUE(loader_->IsRegistered("Nowhere"));
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "record bundle has no NowhereRecord.txt"));
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "Nowhere not contain bundle:c"));
}

TEST_F(ILoaderManagerTest, DebugListsTheAssetsOfEveryOpenArchiveOfTheScene) {
  Load("B", "d");
  engine::LogCapture capture;
  loader_->DebugAllAssetBundle("B");
  // D is the archive opened for scene B, and its single asset gives the single line.
  EXPECT_THAT(capture.Texts(engine::LogLevel::Info), ElementsAre("ABResource contain asset name:d.txt"));
}

}  // namespace

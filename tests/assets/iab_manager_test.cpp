// Relation records with referrers, dependency-first loading, the object cache and releases.

#include "assets/iab_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/bundle_fixture.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text_asset.h"

namespace {

using assets::IABManager;
using assetstest::PackedBundleTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Checks the manager's table of relation records and its cache of read objects against packed
// archives, where A needs B and C, and B needs C. Load registers a name, and the callback starts
// the loading routine on the host; a test then steps frames until IsLoadingFinish answers true.
// Records and cached objects are reached through static calls, so one bundle's release can be seen
// in another's record. Reads need a record that has opened, unless the object is already in the
// cache.
class IABManagerTest : public PackedBundleTest {
 protected:
  // Registers `bundle` and starts its loading routine on the host, the way the loader facade does.
  bool Load(const std::string& bundle) {
    return manager_.LoadAssetBundle("S", bundle, progress_.Callback(),
                                    [this](const std::string&, const std::string& b) {
                                      ++callbacks_;
                                      // The routine runs up to its first wait inside this call, so
                                      // Load("A") returns with the records of B and C already
                                      // made.
                                      host_->StartRoutine(manager_.LoadAssetBundles(b));
                                    });
  }
  std::vector<std::string> Referrers(const std::string& bundle) {
    auto* record = IABManager::LoadHelper().Find(bundle);
    // The marker keeps a missing record apart from a record without referrers, which IsEmpty would
    // otherwise accept alike.
    return record ? (*record)->GetReference() : std::vector<std::string>{"<no record>"};
  }

  IABManager manager_{"S"};
  int callbacks_ = 0;
};

TEST_F(IABManagerTest, LoadsDependenciesFirstWithReferrersAndReleasesInOrder) {
  ASSERT_TRUE(Load("A"));
  // The starting call runs up to C's open: B (referrer A) and C (referrer B) exist, nothing is open.
  EXPECT_THAT(IABManager::LoadHelper().Keys(), ElementsAre("A", "B", "C"));
  EXPECT_THAT(Referrers("B"), ElementsAre("A"));
  EXPECT_THAT(Referrers("C"), ElementsAre("B"));
  ASSERT_TRUE(FramesUntil([] { return IABManager::IsLoadingFinish("A"); }));
  // A reaches C only after B is done and then joins the existing record, so B stands first. C is
  // not opened a second time, as the list of completed archives below shows.
  EXPECT_THAT(Referrers("C"), ElementsAre("B", "A"));
  EXPECT_THAT(Referrers("A"), IsEmpty());
  // One archive at a time: C, then B, then A; every report under the archive's own name.
  std::vector<std::string> completed;
  // An archive may report several times on its way, so only reports that reached 1 count as
  // completed.
  for (const auto& [bundle, progress] : progress_.reports)
    if (progress >= 1.0f) completed.push_back(bundle);
  EXPECT_THAT(completed, ElementsAre("C", "B", "A"));

  engine::LogCapture capture;
  IABManager::DisposeBundle("A");
  // B goes as soon as A leaves its referrers. C has two, B and A, so it goes only when both are
  // off its list, and A itself is removed last.
  EXPECT_THAT(capture.Texts(engine::LogLevel::Info),
              ElementsAre("load helper remove bundle name is:B", "load helper remove bundle name is:C",
                          "load helper remove bundle name is:A"));
  EXPECT_EQ(IABManager::LoadHelper().Size(), 0u);
}

TEST_F(IABManagerTest, ASecondRequestOfARegisteredNameIsRefused) {
  ASSERT_TRUE(Load("C"));
  engine::LogCapture capture;
  EXPECT_FALSE(Load("C"));
  // The refused request never reached the callback, so no second routine runs for the same record.
  EXPECT_EQ(callbacks_, 1);
  EXPECT_THAT(capture.Texts(engine::LogLevel::Warning),
              ElementsAre("IABManager have contain bundle name ==C"));
  // This query asks whether a record exists, the next one whether its archive is open. No frame
  // has passed since the request, so they differ.
  EXPECT_TRUE(IABManager::IsLoadingAssetBundle("C"));
  EXPECT_FALSE(IABManager::IsLoadingFinish("C"));
  capture.Clear();
  EXPECT_FALSE(IABManager::IsLoadingFinish("Z"));
  EXPECT_THAT(capture.Texts(engine::LogLevel::Warning), ElementsAre("IABRelation no contain bundle==Z"));
}

TEST_F(IABManagerTest, ReleasingAnArchiveWithReferrersKeepsItButFreesItsDependencies) {
  ASSERT_TRUE(Load("B"));  // B (no referrers) with C (referrer B)
  ASSERT_TRUE(FramesUntil([] { return IABManager::IsLoadingFinish("B"); }));
  IABManager::LoadHelper().Find("B")->get()->AddReference("D");  // as if D had loaded it
  // Taken with B and C both open, so the later drop by one can only be C's archive.
  std::size_t open = engine::Archive::OpenCount();
  IABManager::DisposeBundle("B");
  EXPECT_TRUE(IABManager::IsLoadingAssetBundle("B"));
  EXPECT_FALSE(IABManager::IsLoadingAssetBundle("C"));  // its only referrer was B
  EXPECT_EQ(engine::Archive::OpenCount(), open - 1);
  EXPECT_TRUE(IABManager::GetSingleResource("B", "b.txt"));  // B itself stays open
}

TEST_F(IABManagerTest, ReadsAreCachedAndMissesRemembered) {
  // Before the record exists nothing is read or cached; before it opens a single miss is remembered.
  EXPECT_EQ(IABManager::GetSingleResource("C", "c.txt"), nullptr);
  EXPECT_FALSE(IABManager::IsCached("C"));
  ASSERT_TRUE(Load("C"));
  // C now has a record but is not open, so the read gives null and that null is stored under
  // "c.txt".
  EXPECT_EQ(IABManager::GetSingleResource("C", "c.txt"), nullptr);
  EXPECT_TRUE(IABManager::GetMutiResources("C", "icons.png").empty());
  // The entry comes from the single miss alone. The empty multi read is not kept, or the read of
  // icons.png after opening would still come back empty.
  EXPECT_TRUE(IABManager::IsCached("C"));
  ASSERT_TRUE(FramesUntil([] { return IABManager::IsLoadingFinish("C"); }));
  EXPECT_EQ(IABManager::GetSingleResource("C", "c.txt"), nullptr);  // the miss stays until released

  engine::LogCapture capture;
  auto icons = IABManager::GetMutiResources("C", "icons.png");
  ASSERT_EQ(icons.size(), 2u);
  // The vectors hold shared pointers, so equality means the very same objects and not equal
  // copies.
  EXPECT_EQ(IABManager::GetMutiResources("C", "icons.png"), icons);
  EXPECT_TRUE(capture.Entries().empty());  // the bundle already had its cache entry

  // Dropping the remembered miss is what lets the next read go to the open archive.
  IABManager::DisposeResObj("C", "c.txt");
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(IABManager::GetSingleResource("C", "c.txt"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text(), "text of c");
  EXPECT_EQ(IABManager::GetSingleResource("C", "c.txt"), text);
}

TEST_F(IABManagerTest, TheFirstMultiReadOfABundleIsLogged) {
  ASSERT_TRUE(Load("C"));
  ASSERT_TRUE(FramesUntil([] { return IABManager::IsLoadingFinish("C"); }));
  engine::LogCapture capture;
  EXPECT_EQ(IABManager::GetMutiResources("C", "icons.png").size(), 2u);
  // The line is written when a multi read makes the bundle's first cache entry; a bundle that
  // already has one stays quiet.
  EXPECT_THAT(capture.Texts(engine::LogLevel::Info), ElementsAre("load obj add:C"));
  capture.Clear();
  // C has its cache entry by now, so the only warning is the one about the unknown name.
  EXPECT_TRUE(IABManager::GetMutiResources("C", "missing").empty());
  EXPECT_THAT(capture.Texts(engine::LogLevel::Warning), ElementsAre("res not contain"));
}

TEST_F(IABManagerTest, ReleasingObjectsUnloadsThemAndSweepsTemplates) {
  ASSERT_TRUE(Load("C"));
  ASSERT_TRUE(FramesUntil([] { return IABManager::IsLoadingFinish("C"); }));
  // Held weakly because a strong pointer here would keep the template alive through the sweep and
  // hide whether it was dropped.
  std::weak_ptr<engine::Asset> tree = IABManager::GetSingleResource("C", "tree.template.json");
  auto icons = IABManager::GetMutiResources("C", "icons.png");
  auto text = IABManager::GetSingleResource("C", "c.txt");
  ASSERT_TRUE(tree.lock() && icons.size() == 2 && text);

  engine::LogCapture capture;
  IABManager::DisposeResObj("C", "icons.png");
  // Contains asks the engine's own list of assets, not whether the object is alive, so it can be
  // false while icons still owns it.
  EXPECT_FALSE(engine::Assets::Contains(*icons[0]));  // unloaded one by one, though still held here
  EXPECT_FALSE(engine::Assets::Contains(*icons[1]));
  IABManager::DisposeResObj("C", "tree.template.json");
  EXPECT_TRUE(tree.expired());  // only the sweep could drop it, and it did
  IABManager::DisposeResObj("C", "nothing");
  // Each release by name logs its begin line first, even when the name is not cached; the warning
  // then follows for "nothing" alone.
  EXPECT_THAT(
      capture.Entries(),
      ElementsAre(engine::LogEntry{engine::LogLevel::Info, "11begin remove load obj:C"},
                  engine::LogEntry{engine::LogLevel::Info, "11begin remove load obj:C"},
                  engine::LogEntry{engine::LogLevel::Info, "11begin remove load obj:C"},
                  engine::LogEntry{engine::LogLevel::Warning, "release object name is not exit == nothing"}));
  capture.Clear();
  // Without an object name the whole cache entry of the bundle goes, here with c.txt as its last
  // object.
  IABManager::DisposeResObj("C");
  EXPECT_FALSE(IABManager::IsCached("C"));
  EXPECT_FALSE(engine::Assets::Contains(*text));
  EXPECT_THAT(capture.Texts(engine::LogLevel::Info),
              ElementsAre("22begin remove load obj:C", "22remvoe load obj:C"));
  capture.Clear();
  // Z has no cache entry, so the call ends after its begin line, without the warning about the
  // object name.
  IABManager::DisposeResObj("Z", "x");
  EXPECT_THAT(capture.Texts(engine::LogLevel::Info), ElementsAre("11begin remove load obj:Z"));
}

TEST_F(IABManagerTest, ReleasingTheObjectsOfAnUncachedBundleStillSweeps) {
  auto orphan = engine::TextAsset::Create("orphan", "x");
  engine::Assets::Add(orphan);
  std::weak_ptr<engine::Asset> weak = orphan;
  // From here only the engine's list of assets owns the object, which makes it fair game for the
  // sweep.
  orphan.reset();
  engine::LogCapture capture;
  IABManager::DisposeResObj("C");
  EXPECT_TRUE(weak.expired());
  // The closing "22remvoe" line is missing because there was no cache entry to remove, yet the
  // sweep has run.
  EXPECT_THAT(capture.Texts(engine::LogLevel::Info), ElementsAre("22begin remove load obj:C"));
}

TEST_F(IABManagerTest, ObjectsAndArchivesAreReleasedIndependently) {
  ASSERT_TRUE(Load("A"));
  ASSERT_TRUE(FramesUntil([] { return IABManager::IsLoadingFinish("A"); }));
  auto c = IABManager::GetSingleResource("C", "c.txt");
  IABManager::DisposeAllBundle();
  EXPECT_EQ(IABManager::LoadHelper().Size(), 0u);
  // The cache is asked before the archive, so the object is still served although C's record is
  // gone.
  EXPECT_EQ(IABManager::GetSingleResource("C", "c.txt"), c);  // still cached
  IABManager::DisposeAllObj();
  EXPECT_EQ(IABManager::LoadObj().Size(), 0u);
  EXPECT_EQ(IABManager::GetSingleResource("C", "c.txt"), nullptr);  // no record any more: nothing cached
  EXPECT_FALSE(IABManager::IsCached("C"));
}

TEST_F(IABManagerTest, AReleaseDuringLoadingStopsTheLoadAndANewRequestStartsAfresh) {
  ASSERT_TRUE(Load("A"));
  IABManager::DisposeBundle("A");  // while C opens: A, B and C all go
  EXPECT_EQ(IABManager::LoadHelper().Size(), 0u);
  // Gives the interrupted routine frames in which it could resume and wrongly register B or C
  // again.
  Frames(5);
  EXPECT_EQ(IABManager::LoadHelper().Size(), 0u);  // the old routine registers nothing more
  ASSERT_TRUE(Load("A"));
  ASSERT_TRUE(FramesUntil([] { return IABManager::IsLoadingFinish("A"); }));
  EXPECT_TRUE(IABManager::GetSingleResource("A", "a.txt"));
  // Each referrer appears once, so nothing of the abandoned load is left in the new record.
  EXPECT_THAT(Referrers("C"), ElementsAre("B", "A"));
}

TEST_F(IABManagerTest, LoadingWaitsForTheManifest) {
  // With the flag down the routine waits before it asks for dependencies, so B is registered but C
  // is not.
  assets::IABManifestLoader::Instance().isLoadFinish = false;
  ASSERT_TRUE(Load("B"));
  Frames(3);
  EXPECT_THAT(IABManager::LoadHelper().Keys(), ElementsAre("B"));  // dependencies not known yet
  assets::IABManifestLoader::Instance().isLoadFinish = true;
  ASSERT_TRUE(FramesUntil([] { return IABManager::IsLoadingFinish("B"); }));
  EXPECT_THAT(Referrers("C"), ElementsAre("B"));
}

}  // namespace

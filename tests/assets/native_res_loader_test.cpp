// Asset requests and replies on the bus: answered at once, queued until the archive opens, or dropped.

#include "assets/native_res_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "assets/crafted_zip.h"
#include "assets/loader_fixture.h"
#include "assets/register.h"
#include "engine/log.h"
#include "engine/text_asset.h"
#include "lua/lua_interface.h"
#include "lua/register.h"

namespace {

using assetstest::LoaderTest;
using framework::AssetEvent;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using NativeResLoaderTest = LoaderTest;

// A reply listener that asks for another object of the same, now open, archive the first time it hears.
struct Chain : framework::LuaBase {
  ENGINE_COMPONENT(Chain)
 public:
  // Doubles as the stop for the recursion: ProcessEvent sends its request on the first reply and
  // stays silent on later ones.
  int heard = 0;
  void Awake() override {
    // The request sent in ProcessEvent names the same reply id, 15004, so its answer comes back to
    // this listener too.
    msgIDs = {15004};
    RegistSelf(this);
  }
  void ProcessEvent(framework::MsgBase&) override {
    // The count goes up before the send because a request for an open archive is answered inside
    // SendMsg, which enters ProcessEvent a second time. That nested call counts 2 and sends
    // nothing. Counting after the send would let each nested reply ask again without end.
    if (++heard == 1) {
      // The leading true asks for a single object, 9009 is the last of the nine ids the loader
      // listens to, and "inner" is the name by which the test recognises the answer.
      assets::MsgAssetRes again(true, 9009, "A", "c", "tree.template.json", 15004, nullptr, "inner");
      framework::AssetManager::Instance()->SendMsg(again);
    }
  }
};

// Requests wait in one queue per archive. The queue is emptied front to back in the frame that
// opens the archive, so the replies keep the order of the requests.
TEST_F(NativeResLoaderTest, ThreeRequestsForAnUnloadedArchiveAreAnsweredInOrderWhenItOpens) {
  Request("A", "c", "c.txt", true, "first");
  Request("A", "c", "icons.png", false, "second");
  Request("A", "c", "tree.template.json", true, "third");
  EXPECT_THAT(recorder_->replies, IsEmpty());
  // Requests name the logical bundle "c", but the queue is keyed by the archive it maps to, "C".
  EXPECT_EQ(native_->Queues().Count("C"), 3u);
  Frame();  // C has no dependencies: it opens in this frame
  ASSERT_EQ(recorder_->replies.size(), 3u);
  std::vector<std::string> order;
  for (const auto& reply : recorder_->replies) {
    order.push_back(reply.objName);
    // All three replies carry the current frame number: the queue is drained in one go and not one
    // request per frame.
    EXPECT_EQ(reply.frame, engine_.FrameCount());
  }
  EXPECT_THAT(order, ElementsAre("first", "second", "third"));
  EXPECT_EQ(TextOf(recorder_->replies[0]), "text of c");
  // The second request passed false, which asks for an asset together with its sub-assets, hence
  // two values where a single request gives one.
  EXPECT_EQ(recorder_->replies[1].value.size(), 2u);  // the image and its sprite
  EXPECT_EQ(recorder_->replies[2].value.at(0)->TypeName(), "TemplateAsset");
  // The drained queue is removed together with its key, not kept as an empty entry.
  EXPECT_FALSE(native_->Queues().Has("C"));
  const auto& reply = recorder_->replies[0];
  EXPECT_EQ(reply.sceneName, "A");
  EXPECT_EQ(reply.bundleName, "c");  // the logical name
  EXPECT_EQ(reply.resName, "c.txt");
}

// No Frame() stands between the second request and its check, so the reply can only have been sent
// during the call itself.
TEST_F(NativeResLoaderTest, ARequestForAnOpenArchiveIsAnsweredInsideTheSend) {
  Request("A", "c", "c.txt");
  Frame();
  ASSERT_EQ(recorder_->replies.size(), 1u);
  Request("A", "c", "c.txt");
  ASSERT_EQ(recorder_->replies.size(), 2u);
  // The values hold pointers, so equality means the very same objects and not just equal text.
  EXPECT_EQ(recorder_->replies[1].value, recorder_->replies[0].value);  // from the object cache
}

// Opening A needs C first. A request for C that arrives meanwhile gets a queue of its own under
// "C" and is served when C opens, without waiting for A.
TEST_F(NativeResLoaderTest, ARequestForADependencyStillLoadingWaitsForThatDependency) {
  Request("A", "a", "a.txt", true, "for a");
  Request("A", "c", "c.txt", true, "for c");  // C is being opened on behalf of A
  EXPECT_EQ(native_->Queues().Count("C"), 1u);
  EXPECT_EQ(native_->Queues().Count("A"), 1u);
  // One frame is enough for C but not for A, so the later request is answered first.
  Frame();  // C opens
  ASSERT_EQ(recorder_->replies.size(), 1u);
  EXPECT_EQ(recorder_->replies[0].objName, "for c");
  EXPECT_EQ(TextOf(recorder_->replies[0]), "text of c");
  // The number of frames A still needs is not what is tested, so the wait goes by the reply count.
  ASSERT_TRUE(FramesUntil([&] { return recorder_->replies.size() == 2; }));
  EXPECT_EQ(recorder_->replies[1].objName, "for a");
  EXPECT_EQ(TextOf(recorder_->replies[1]), "text of a");
  EXPECT_GT(recorder_->replies[1].frame, recorder_->replies[0].frame);
}

// Both sends differ in nothing but the event. The material reply loses parent, name and data on
// the way, while the object reply hands them back, so a listener for materials cannot tell its
// requests apart by name.
TEST_F(NativeResLoaderTest, AMaterialRequestCarriesNoParentNameOrData) {
  auto* parent = engine::GameObject::Create("holder");
  Send(AssetEvent::LoadMaterial, "A", "c", "c.txt", true, 15006, parent, "name", "data");
  Send(AssetEvent::LoadObject, "A", "c", "c.txt", true, 15006, parent, "name", "data");
  Frame();
  ASSERT_EQ(recorder_->replies.size(), 2u);
  EXPECT_EQ(recorder_->replies[0].id, 15006);
  EXPECT_EQ(recorder_->replies[0].parent, nullptr);
  EXPECT_EQ(recorder_->replies[0].objName, "");
  EXPECT_EQ(recorder_->replies[0].data, "");
  EXPECT_EQ(recorder_->replies[1].parent, parent);
  EXPECT_EQ(recorder_->replies[1].objName, "name");
  EXPECT_EQ(recorder_->replies[1].data, "data");
}

TEST_F(NativeResLoaderTest, AnUnknownLogicalBundleIsDroppedWithItsLogLines) {
  engine::LogCapture capture;
  Request("A", "zzz", "x");
  // One request leaves three warnings, compared whole and in order, so rewording or reordering any
  // of them breaks this test.
  EXPECT_THAT(
      capture.Texts(engine::LogLevel::Warning),
      ElementsAre("A not contain bundle:zzz", "Don't contain the bundle:zzz", "Do not contain bundle:zzz"));
  // The frames give a late reply the chance to show up; the empty queue list below then proves
  // that nothing waits for a bundle that cannot open.
  Frames(2);
  EXPECT_THAT(recorder_->replies, IsEmpty());
  EXPECT_THAT(native_->Queues().Bundles(), IsEmpty());
}

// A single request for a missing asset yields one null entry, whereas a request with sub-assets
// yields no entries. Listeners therefore have to expect both forms: a null at index 0 and an empty
// list.
TEST_F(NativeResLoaderTest, AMissingAssetGetsAnEmptyEntryOrNoValue) {
  Request("A", "c", "nothing.txt", true);
  Request("A", "c", "nothing.png", false);
  Frame();
  ASSERT_EQ(recorder_->replies.size(), 2u);
  ASSERT_EQ(recorder_->replies[0].value.size(), 1u);
  EXPECT_EQ(recorder_->replies[0].value[0], nullptr);
  EXPECT_THAT(recorder_->replies[1].value, IsEmpty());
}

TEST_F(NativeResLoaderTest, AReleasedArchiveWhoseObjectsStayCachedOpensAgainForWhatTheCacheLacks) {
  Request("A", "c", "c.txt");
  Frame();
  // Keeps the first object's pointer, so that later replies can be checked for identity with it.
  auto cached = recorder_->replies.at(0).value.at(0);
  Send(AssetEvent::ReleaseSingleBundle, "A", "c", "");  // the archive goes, its objects stay cached
  EXPECT_FALSE(assets::IABManager::IsLoadingAssetBundle("C"));
  Request("A", "c", "c.txt", true, "again");  // answered from the cache at once, without the archive
  ASSERT_EQ(recorder_->replies.size(), 2u);
  EXPECT_EQ(recorder_->replies[1].value.at(0), cached);
  EXPECT_FALSE(assets::IABManager::IsLoadingAssetBundle("C"));
  Request("A", "c", "icons.png", false, "uncached");  // opens the archive again
  // The cache holds c.txt but not icons.png, so this request has to wait in the queue for the
  // archive, unlike the one before it.
  EXPECT_EQ(native_->Queues().Count("C"), 1u);
  Frame();
  ASSERT_EQ(recorder_->replies.size(), 3u);
  EXPECT_EQ(recorder_->replies[2].objName, "uncached");
  ASSERT_EQ(recorder_->replies[2].value.size(), 2u);  // the image and its sprite
  EXPECT_EQ(recorder_->replies[2].value[0]->TypeName(), "Texture");
  EXPECT_TRUE(loader_->IsLoadingBundleFinish("A", "c"));
  Request("A", "c", "tree.template.json", true, "open");  // the archive is open again: answered at once
  ASSERT_EQ(recorder_->replies.size(), 4u);
  EXPECT_EQ(recorder_->replies[3].value.at(0)->TypeName(), "TemplateAsset");
  EXPECT_EQ(recorder_->replies[1].value.at(0), cached);
  EXPECT_THAT(native_->Queues().Bundles(), IsEmpty());
}

// Cached objects must not be mistaken for an open archive. If C's cached text counted as "loaded",
// B would open without the dependency it needs.
TEST_F(NativeResLoaderTest, ADependencyWhoseObjectsStayCachedOpensAgainForTheArchiveThatNeedsIt) {
  Request("A", "a", "a.txt", true, "first");
  Request("A", "c", "c.txt", true, "of c");
  ASSERT_TRUE(FramesUntil([&] { return recorder_->replies.size() == 2; }));
  Send(AssetEvent::ReleaseSingleBundle, "A", "a", "");  // A, B and C close; c.txt and a.txt stay cached
  // Releasing a took its dependencies along, so no archive is open when the next requests arrive
  // and each of them starts from the cache or from disk.
  EXPECT_EQ(assets::IABManager::LoadHelper().Size(), 0u);
  Request("A", "a", "a.txt", true, "cached");  // from the cache
  ASSERT_EQ(recorder_->replies.size(), 3u);
  Request("A", "b", "b.txt", true, "b again");  // B loads, and C under it although C has cached objects
  ASSERT_TRUE(FramesUntil([&] { return recorder_->replies.size() == 4; }));
  EXPECT_EQ(TextOf(recorder_->replies[3]), "text of b");
  EXPECT_TRUE(assets::IABManager::IsLoadingFinish("C"));
  Request("A", "c", "tree.template.json", true, "uncached of c");  // C is open: answered at once
  ASSERT_EQ(recorder_->replies.size(), 5u);
  EXPECT_EQ(recorder_->replies[4].value.at(0)->TypeName(), "TemplateAsset");
}

TEST_F(NativeResLoaderTest, AFailedOpenAnswersItsRequestsWithEmptyValues) {
  // The file goes before the first request, so the failure comes when the archive is opened and
  // not when the request is made.
  std::filesystem::remove(Root() / "C");
  engine::LogCapture capture;
  Request("A", "c", "c.txt", true, "queued");
  Frame();
  ASSERT_EQ(recorder_->replies.size(), 1u);
  // A failed archive gives a single request the same answer as a missing asset, one null entry, so
  // the listener is not left waiting.
  EXPECT_EQ(recorder_->replies[0].value.at(0), nullptr);
  EXPECT_TRUE(
      capture.Contains(engine::LogLevel::Error,
                       "bundle C failed to open: " + (Root() / "C").string() + ": cannot open the file: No such file or directory"));
  Request("A", "c", "c.txt", true, "later");  // answered at once, not queued for an archive that never comes
  ASSERT_EQ(recorder_->replies.size(), 2u);
  EXPECT_EQ(recorder_->replies[1].value.at(0), nullptr);
}

TEST_F(NativeResLoaderTest, AnArchiveThatLiesAboutItsSizesIsRefusedWithALineAndCostsNothingElse) {
  // C's first entry (c.txt) claims 500 MiB: reading it would allocate them for nine bytes of text.
  std::string bytes = testsupport::ReadFile(Root() / "C");
  // Changes the bytes in memory and returns the sizes that stood there before. 500u << 20 is
  // 524288000, the number in the expected error line. The second size is left empty and keeps its
  // real value, which is why the message can be built from before->compressedSize.
  auto before = assetstest::DeclareSizes(bytes, "assets/00000", {500u << 20, {}});
  ASSERT_TRUE(before && before->compressedSize);
  std::ofstream(Root() / "C", std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  engine::LogCapture capture;
  Request("A", "c", "c.txt", true, "lied to");
  // Goes to an unrelated archive, to show that the refusal of C does not hold up or spoil other
  // loads.
  Request("B", "d", "d.txt", true, "other archive");
  ASSERT_TRUE(FramesUntil([&] { return recorder_->replies.size() == 2; }));
  EXPECT_THAT(capture.Texts(engine::LogLevel::Error),
              ElementsAre("bundle C failed to open: " + (Root() / "C").string() +
                          ": entry 'assets/00000' declares 524288000 bytes from " +
                          std::to_string(*before->compressedSize) + " compressed"));
  EXPECT_EQ(recorder_->replies[0].objName, "lied to");
  EXPECT_EQ(recorder_->replies[0].value.at(0), nullptr);
  EXPECT_EQ(recorder_->replies[1].objName, "other archive");
  EXPECT_EQ(TextOf(recorder_->replies[1]), "text of d");
}

// Releasing an archive that is still loading must settle its queue at once: the waiting listener
// gets a null entry inside the Send, and the abandoned load has to stay silent afterwards.
TEST_F(NativeResLoaderTest, RequestsQueuedForAnArchiveReleasedBeforeItOpenedAreAnswered) {
  Request("A", "a", "a.txt", true, "waiting");
  Send(AssetEvent::ReleaseSingleBundle, "A", "a", "");
  ASSERT_EQ(recorder_->replies.size(), 1u);
  EXPECT_EQ(recorder_->replies[0].objName, "waiting");
  EXPECT_EQ(recorder_->replies[0].value.at(0), nullptr);
  Frames(6);
  EXPECT_EQ(recorder_->replies.size(), 1u);  // the dropped load answers nothing more
  // The release must not mark the archive as failed: a new request starts a new load and gets the
  // real text.
  Request("A", "a", "a.txt", true, "fresh");
  ASSERT_TRUE(FramesUntil([&] { return recorder_->replies.size() == 2; }));
  EXPECT_EQ(TextOf(recorder_->replies[1]), "text of a");
}

TEST_F(NativeResLoaderTest, ReleaseMessagesReachTheFacade) {
  Request("A", "c", "c.txt");
  Request("B", "d", "d.txt");
  ASSERT_TRUE(FramesUntil([&] { return recorder_->replies.size() == 2; }));
  // c.txt is the one object of C requested so far, so releasing it leaves C without cached
  // objects.
  Send(AssetEvent::ReleaseSingleObj, "A", "c", "c.txt");
  EXPECT_FALSE(assets::IABManager::IsCached("C"));
  // Asks for another object of C, so that ReleaseBundleObj has something to drop. It also adds a
  // reply, which is why the later wait is for four.
  Request("A", "c", "icons.png", false);
  Send(AssetEvent::ReleaseBundleObj, "A", "c", "");
  EXPECT_FALSE(assets::IABManager::IsCached("C"));
  // The message names scene A, yet the check covers the whole object cache, including what scene B
  // loaded.
  Send(AssetEvent::ReleaseSceneObj, "A", "", "");
  EXPECT_EQ(assets::IABManager::LoadObj().Size(), 0u);  // every scene's objects
  // Likewise sent for B alone, but A's archives close as well; the next request for A has to open
  // C anew.
  Send(AssetEvent::ReleaseSceneBundle, "B", "", "");
  EXPECT_EQ(assets::IABManager::LoadHelper().Size(), 0u);  // every scene's archives
  EXPECT_FALSE(loader_->IsRegistered("B"));
  Request("A", "c", "c.txt");
  ASSERT_TRUE(FramesUntil([&] { return recorder_->replies.size() == 4; }));
  Send(AssetEvent::ReleaseAll, "A", "", "");
  EXPECT_EQ(assets::IABManager::LoadHelper().Size(), 0u);
  EXPECT_EQ(assets::IABManager::LoadObj().Size(), 0u);
  EXPECT_FALSE(loader_->IsRegistered("A"));
}

TEST_F(NativeResLoaderTest, AListenerMayRequestAgainWhileItHandlesAReply) {
  Request("A", "c", "c.txt", true, "outer");
  Frame();
  ASSERT_EQ(recorder_->replies.size(), 1u);
  // The archive is already open and the recorder already listens. The chain is added after it, so
  // it comes second in the order of delivery.
  auto* chain = engine::GameObject::Create("chain")->AddComponent<Chain>();
  Send(AssetEvent::LoadLuaScript, "A", "c", "c.txt", true, 15004, nullptr, "first");
  // Two replies reached the chain: the one to "first" and the one to its own request, delivered
  // while the first was still being handled.
  EXPECT_EQ(chain->heard, 2);
  // The recorder, registered first, read the reply before the chain's request was answered inside it.
  ASSERT_EQ(recorder_->replies.size(), 3u);
  EXPECT_EQ(recorder_->replies[1].objName, "first");
  EXPECT_EQ(recorder_->replies[2].objName, "inner");
  EXPECT_EQ(recorder_->replies[2].value.at(0)->TypeName(), "TemplateAsset");
}

TEST_F(NativeResLoaderTest, ScriptsSendTheSameRequestRecords) {
  lua::RegisterComponents();
  assets::RegisterComponents();
  auto* object = engine::GameObject::Create("Host");
  // A component added to an active object wakes at once, as the chain test relies on. Keeping the
  // object inactive lets luaScript be set before the host starts.
  object->SetActive(false);
  auto* host = object->AddComponent<lua::LuaInterface>();
  host->luaScript = engine::TextAsset::Create("main.lua.txt", R"(
    function start()
      local request = MsgAssetRes(true, 9001, 'A', 'c', 'tree.template.json', 15000, nil, 'fromLua')
      request.data = 'extra'
      self:SendToMsg(request)
    end)");
  object->SetActive(true);
  // The script sends from its start function, so the request itself may come some frames later.
  ASSERT_TRUE(FramesUntil([&] { return !recorder_->replies.empty(); }));
  EXPECT_EQ(recorder_->replies[0].objName, "fromLua");
  // data is set as a field after construction, so this shows that the assignment reached the
  // native record and not just a Lua copy.
  EXPECT_EQ(recorder_->replies[0].data, "extra");
  EXPECT_EQ(recorder_->replies[0].value.at(0)->TypeName(), "TemplateAsset");
}

TEST_F(NativeResLoaderTest, ListensToTheNineAssetIdsUntilItGoes) {
  auto* manager = framework::AssetManager::Instance();
  for (std::uint16_t id = 9001; id <= 9009; ++id)
    EXPECT_EQ(manager->ListenerCount(id), 1u) << id;
  // The neighbours on both sides have no listener, which pins the range to exactly 9001 through
  // 9009.
  EXPECT_EQ(manager->ListenerCount(9000), 0u);
  EXPECT_EQ(manager->ListenerCount(9010), 0u);
  engine::Destroy(native_);
  // The count is checked a frame after Destroy, by which time the component must have given up all
  // nine registrations.
  Frame();
  for (std::uint16_t id = 9001; id <= 9009; ++id)
    EXPECT_EQ(manager->ListenerCount(id), 0u) << id;
}

}  // namespace

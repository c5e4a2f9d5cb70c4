// The request side of the script cache: every line of the packed script list becomes one asset request
// of scene "LuaScript". (tests/assets/script_cache_run_test.cpp runs it against the real loaders.)

#include "hotupdate/script_requests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text_asset.h"
#include "framework/component_bases.h"
#include "framework/msg_asset_res.h"
#include "framework/msg_center.h"
#include "hotupdate/hot_update_tool.h"
#include "framework/asset_reply.h"
#include "lua/lua_interface.h"
#include "support/packing/pack_fixture.h"
#include "support/packing/script_cache_content.h"
#include "support/temp_dir.h"

namespace {

using hotupdate::ParseScriptListEntry;
using hotupdate::ScriptListEntry;
using ::testing::ElementsAre;

// Checks how lines of the packed script list turn into asset requests, and how the replies
// complete the cache. A table of cases covers the parsing of single entries. The other tests pack
// real content into a temporary folder and call CacheLuaScript, which sends one message per entry
// to whichever component registered for ID 9009. RequestRecorder only keeps those messages;
// InstantLoader replies to the ID each one names, which fills the entry, and the reply that fills
// the last one runs startGame.
struct EntryCase {
  const char* entry;
  ScriptListEntry::Kind kind;
  const char* bundle;
  const char* asset;
};

class ScriptListEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ScriptListEntryTest, NamesItsCacheBundleAndAsset) {
  auto parsed = ParseScriptListEntry(GetParam().entry);
  EXPECT_EQ(parsed.kind, GetParam().kind);
  EXPECT_EQ(parsed.bundle, GetParam().bundle);
  EXPECT_EQ(parsed.asset, GetParam().asset);
}

using Kind = ScriptListEntry::Kind;
// The bundle is the first folder and the asset the last part, so "Lua/ui/login.lua.txt" gives
// "Lua" and "login.lua.txt", and "ui" is dropped. Without a slash the bundle is "LuaScript" and
// the whole entry is the asset, which is why a bare "Config" is a Lua script. A Config folder wins
// over a Protobuf one, as "Protobuf/Config/both.txt" shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptListEntryTest,
    ::testing::Values(EntryCase{"Config/items.json", Kind::Config, "Config", "items.json"},
                      EntryCase{"main.lua.txt", Kind::LuaScript, "LuaScript", "main.lua.txt"},
                      EntryCase{"Lua/ui/login.lua.txt", Kind::LuaScript, "Lua", "login.lua.txt"},
                      EntryCase{"Lua/Protobuf/login.txt", Kind::Pb, "Lua", "login.txt"},
                      EntryCase{"Protobuf/Config/both.txt", Kind::Config, "Protobuf", "both.txt"},
                      EntryCase{"Config", Kind::LuaScript, "LuaScript", "Config"},
                      EntryCase{"", Kind::LuaScript, "LuaScript", ""}));

// Listens to the script-cache request ID in place of the real loader, keeping each request.
class RequestRecorder : public framework::AssetBase {
  ENGINE_COMPONENT(RequestRecorder)

 public:
  std::vector<framework::MsgAssetRes> requests;
  // msgIDs has to be filled before RegistSelf, which registers the component for the IDs it lists.
  void Awake() override {
    msgIDs = {9009};
    RegistSelf(this);
  }
  // Stores a copy, so the test can inspect the request after the sender's message is gone;
  // messages of other types are ignored.
  void ProcessEvent(framework::MsgBase& msg) override {
    if (auto* request = dynamic_cast<framework::MsgAssetRes*>(&msg)) requests.push_back(*request);
  }
};

// A loader whose archive is open already: it answers every request inside the sender's SendMsg, with a
// text made of the asset name. `held` requests are kept back instead, for the test to answer later.
class InstantLoader : public framework::AssetBase {
  ENGINE_COMPONENT(InstantLoader)

 public:
  // Counts down with each request kept back: at 4, the next four are held and a fifth would be
  // answered at once.
  int held = 0;
  std::vector<framework::MsgAssetRes> heldBack;
  void Awake() override {
    msgIDs = {9009};
    RegistSelf(this);
  }
  void ProcessEvent(framework::MsgBase& msg) override {
    auto* request = dynamic_cast<framework::MsgAssetRes*>(&msg);
    if (!request) return;
    if (held > 0) {
      --held;
      heldBack.push_back(*request);
      return;
    }
    Answer(*request);
  }
  // The reply goes to the ID the request named and repeats its objName, the full list entry, by
  // which the cache finds what to fill. The text is never empty, and its leading "--" makes it a
  // valid Lua comment.
  void Answer(const framework::MsgAssetRes& request) {
    framework::AssetReply reply;
    reply.msgID = request.backMsgID;
    reply.objName = request.objName;
    reply.value.push_back(engine::TextAsset::Create(request.resName, "-- " + request.resName));
    SendMsg(reply);
  }
};

class ScriptRequestsTest : public ::testing::Test {
 protected:
  // The content is packed under the persistent data path, where the tool looks for its script
  // list, and the bus exists before a test adds a component that registers with it.
  void SetUp() override {
    testsupport::RegisterScriptCacheComponents();
    engine_.Application().SetPersistentDataPath(data_.String());

    auto packed = testsupport::PackScriptCacheContent(content_, data_ / "AssetBundles/Android");
    ASSERT_TRUE(packed.ok) << packed.error;

    main_ = engine::GameObject::Create("Main");
    main_->AddComponent<framework::MsgCenter>();
  }
  // Runs before the fixture's members are destroyed, so loaded assets are released while the
  // engine and the temporary folder still exist, and none reach the next test.
  void TearDown() override { engine::Assets::Clear(); }

  engine::Engine engine_;
  testsupport::TempDir data_;
  testsupport::Content content_;
  engine::GameObject* main_ = nullptr;
};

TEST_F(ScriptRequestsTest, EveryListEntryBecomesOneRequestOfSceneLuaScript) {
  auto* recorder = engine::GameObject::Create("Recorder")->AddComponent<RequestRecorder>();
  auto* tool = testsupport::AddLuaHostWithTool("").tool;
  EXPECT_TRUE(tool->GetScriptCache().IsLuaCacheFinished());  // nothing requested yet
  tool->CacheLuaScript();
  ASSERT_EQ(recorder->requests.size(), 4u);
  // Columns are objName, bundleName and resName; rows follow the order in which the requests are
  // sent.
  const char* expected[][3] = {{"main.lua.txt", "LuaScript", "main.lua.txt"},
                               {"Lua/ui/login.lua.txt", "Lua", "login.lua.txt"},
                               {"Config/items.json", "Config", "items.json"},
                               {"Protobuf/login.txt", "Protobuf", "login.txt"}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& request = recorder->requests[i];
    EXPECT_EQ(request.msgID, 9009);
    EXPECT_EQ(request.sceneName, "LuaScript");
    EXPECT_EQ(request.objName, expected[i][0]);
    EXPECT_EQ(request.bundleName, expected[i][1]);
    EXPECT_EQ(request.resName, expected[i][2]);
    EXPECT_EQ(request.backMsgID, 15004);
    EXPECT_TRUE(request.isSingle);
    EXPECT_FALSE(request.parentObj);
  }
  // Every entry waits, empty, in the cache of its kind.
  EXPECT_FALSE(tool->GetScriptCache().IsLuaCacheFinished());
  EXPECT_EQ(tool->GetScriptCache().LuaScripts().Size(), 2u);
  EXPECT_THAT(tool->GetScriptCache().GetPbKeys(), ElementsAre("Protobuf/login.txt"));
  // A waiting config reads the same as an absent one, so only IsLuaCacheFinished tells that a
  // reply is still due.
  EXPECT_EQ(tool->GetScriptCache().GetConfigContent("Config/items.json"), "");
  EXPECT_EQ(tool->GetScriptCache().GetConfigContent("absent"), "");
}

// Each reply arrives before CacheLuaScript has sent its next request. All entries must therefore
// be in the cache before the first request goes out: if they were added one at a time, each reply
// would complete the cache and the game would start four times instead of once.
TEST_F(ScriptRequestsTest, ALoaderThatAnswersAtOnceStartsTheGameWithTheLastReplyOnly) {
  auto* loader = engine::GameObject::Create("Loader")->AddComponent<InstantLoader>();
  // complete is combined with "and" over all starts, so a single start with an unfinished cache or
  // an empty config leaves it false for good.
  auto [host, tool] = testsupport::AddLuaHostWithTool(R"(
      starts, complete = 0, true
      function startGame()
        starts = starts + 1
        complete = complete and tool:IsLuaCacheFinished() and tool:GetConfigContent('Config/items.json') ~= ''
      end)");
  host->scriptEnv.Set("tool", tool);
  tool->CacheLuaScript();
  EXPECT_TRUE(tool->GetScriptCache().IsLuaCacheFinished());
  EXPECT_EQ(host->scriptEnv.Get<int>("starts"), 1);
  EXPECT_TRUE(host->scriptEnv.Get<bool>("complete"));
  EXPECT_EQ(tool->GetScriptCache().GetPbContent("Protobuf/login.txt"), "-- login.txt");

  // Again: every entry waits, empty, for its new reply, and the game starts once more, not per entry.
  loader->held = 4;
  tool->CacheLuaScript();
  ASSERT_EQ(loader->heldBack.size(), 4u);
  EXPECT_FALSE(tool->GetScriptCache().IsLuaCacheFinished());
  // The text from the first round, "-- items.json", is gone as soon as the entry is requested
  // again.
  EXPECT_EQ(tool->GetScriptCache().GetConfigContent("Config/items.json"), "");
  // The count is checked before each answer, so the first three answers are shown to start
  // nothing; the fourth raises it from 1 to 2.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(host->scriptEnv.Get<int>("starts"), 1) << i;
    loader->Answer(loader->heldBack[i]);
  }
  EXPECT_EQ(host->scriptEnv.Get<int>("starts"), 2);
  EXPECT_TRUE(host->scriptEnv.Get<bool>("complete"));
}

// The tool reports the missing host and adds no entries. The cache still counts as finished,
// because it is empty and not because anything was loaded.
TEST_F(ScriptRequestsTest, WithoutTheLuaHostNothingIsRequested) {
  auto* object = engine::GameObject::Create("Lonely");
  auto* tool = object->AddComponent<hotupdate::HotUpdateTool>();
  engine::LogCapture capture;
  tool->CacheLuaScript();
  EXPECT_TRUE(capture.Contains(engine::LogLevel::Error,
                               "HotUpdateTool: no LuaInterface on 'Lonely'; scripts not requested"));
  EXPECT_TRUE(tool->GetScriptCache().IsLuaCacheFinished());
}

}  // namespace

// The main host: binding order, lifecycle calls, the Lua-range events and their built-in actions.

#include <gmock/gmock.h>

#include "engine/assets.h"
#include "engine/image.h"
#include "engine/template_asset.h"
#include "engine/texture.h"
#include "framework/asset_reply.h"
#include "framework/lua_event_msg.h"
#include "framework/managers.h"
#include "framework/start_up.h"
#include "lua/host_fixture.h"

namespace lua::testing {
namespace {

using framework::AssetReply;
using framework::LuaEventMsg;
using ::testing::ElementsAre;

// Gives each test a scene with the bus and the Lua environment. The tests create a host from
// script text, send it messages or step the engine, and read the journal the script wrote.
class LuaInterfaceTest : public HostTest {
 protected:
  // When this returns, the chunk and its awake have already run, while start waits for the next
  // frame. Fields the script needs earlier must be set in `configure`, which runs before the
  // object is activated.
  LuaInterface* Host(const std::string& code, std::function<void(LuaInterface&)> configure = {}) {
    return Add<LuaInterface>("Host", code, std::move(configure), nullptr, "main.lua.txt");
  }

  // Delivery is immediate: the tests read the journal right after this returns, without a frame
  // between. The reference is not const, so the message has to be a named variable.
  void Send(framework::MsgBase& msg) { framework::LuaManager::Instance()->SendMsg(msg); }
};

TEST_F(LuaInterfaceTest, RegistersTheLuaRangeAndRunsAwakeAtCreation) {
  Host(
      "note('chunk') function awake() note('awake', tostring(self == "
      "self.gameObject:GetComponent('LuaInterface'))) end");
  EXPECT_THAT(Journal(), ElementsAre("chunk", "awake true"));
  auto* manager = framework::LuaManager::Instance();
  // The range is inclusive at both ends, 15000 to 15007, and 15008 is the first ID without a
  // listener.
  for (std::uint16_t id = 15000; id <= 15007; ++id)
    EXPECT_TRUE(manager->HasListeners(id)) << id;
  EXPECT_FALSE(manager->HasListeners(15008));
}

TEST_F(LuaInterfaceTest, NumberInjectionWinsOverObjectInjectionOfTheSameName) {
  // `value` is given both as an object and as a number, and the number 7 wins. `count` is given
  // twice as a number, and the later 2 wins. `target` has no rival and stays an object.
  std::string scene = R"({"objects": [
    {"name": "Target"},
    {"name": "Host", "components": [{"type": "LuaInterface", "fields": {
      "luaScript": "main.lua.txt",
      "injections": [{"name": "value", "value": "Target"}, {"name": "target", "value": "Target"}],
      "numberInjections": [{"name": "value", "value": 7}, {"name": "count", "value": 1}, {"name": "count", "value": 2}]
    }}]}
  ]})";
  engine::SceneLoadOptions options;
  // The scene text names its script only by asset name, and this callback turns the name into the
  // asset. It returns null for names it does not know.
  options.textAssets = [](std::string_view name) -> engine::TextAssetRef {
    if (name != "main.lua.txt") return nullptr;
    return engine::TextAsset::Create("main.lua.txt", "note(type(value), value, target.name, count)");
  };
  engine::LoadSceneText(scene, options);
  EXPECT_THAT(Journal(), ElementsAre("number 7 Target 2"));
}

TEST_F(LuaInterfaceTest, LifecycleFunctionsAreCalledOnTheirOccasions) {
  LuaInterface* host = Host(R"(
    function start() note('start') end
    function update() note('update') end
    function fixedUpdate() note('fixedUpdate') end
    function ondestroy() note('ondestroy') end
  )");
  // One frame of 0.02 seconds is long enough for exactly one fixedUpdate, which comes after start
  // and before update.
  engine_->Step(0.02);
  EXPECT_THAT(Journal(), ElementsAre("start", "fixedUpdate", "update"));
  ClearJournal();
  engine::Destroy(host->GetGameObject());
  engine_->Step(0.01);
  EXPECT_THAT(Journal(), ElementsAre("ondestroy"));  // a component being destroyed gets no more updates
}

TEST_F(LuaInterfaceTest, ReplacingUpdateDuringAwakeIsNotSeen) {
  // The host picks up the script's functions after the chunk has run but before it calls awake. So
  // the new update is ignored in both frames, and a start first defined in awake is not called at
  // all.
  Host(R"(
    function update() note('original') end
    function awake()
      update = function() note('replacement') end
      start = function() note('start defined in awake') end
    end
  )");
  engine_->Step();
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("original", "original"));
}

TEST_F(LuaInterfaceTest, GlobalFunctionsAreNotTheScriptsOwn) {
  // The chunk can read the global update, as type(update) shows, but the host calls only functions
  // the script defined itself. Otherwise one global function would run for every host.
  Env().Run("function update() note('global update') end", "globals");
  Host("note('chunk sees', type(update))");
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("chunk sees function"));
}

TEST_F(LuaInterfaceTest, ScriptWithoutFunctionsRunsOnceAndStillTicksOncePerSecond) {
  Host("note('ran')");
  // Only the difference is checked, because the environment may already have ticked before this
  // point.
  std::uint64_t before = Env().TickCount();
  // A tick needs more than one second since the last one. Counting from 0, the frame at 1.0 is too
  // early and 1.25 ticks; 2.25 is again exactly one second later, so the next is at 2.5.
  StepUntil(3.0);  // frames at 0.25, 0.5, ... 3.0: ticks at 1.25 and 2.5
  EXPECT_THAT(Journal(), ElementsAre("ran"));
  EXPECT_EQ(Env().TickCount() - before, 2u);
}

TEST_F(LuaInterfaceTest, TwoHostsTickTheEnvironmentAtMostOncePerSecondTogether) {
  Host("");
  Add<LuaInterface>("Second", "");
  std::uint64_t before = Env().TickCount();
  StepUntil(3.0);
  EXPECT_EQ(Env().TickCount() - before, 2u);
  // Both hosts share the static lastGCTime, so a tick by one holds back the other. With a time of
  // its own each would tick at 1.25 and 2.5, making four ticks instead of two.
  EXPECT_FLOAT_EQ(LuaInterface::lastGCTime, 2.5f);
}

TEST_F(LuaInterfaceTest, SendLuaEventMsgComesBackAsGameEvent) {
  // Covers both ways to send from a script: an ID with its text, and a ready-made LuaEventMsg.
  // Both come back to the sending host, with nil for the object.
  Host(R"(
    function gameEvent(id, object, text) note(id, tostring(object), text) end
    function start() self:SendLuaEventMsg(15002, 'x') self:SendToMsg(LuaEventMsg(15007, 'auth')) end
  )");
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("15002 nil x", "15007 nil auth"));
}

TEST_F(LuaInterfaceTest, TextEventsReachGameEventWithTheirContent) {
  Host("function gameEvent(id, object, text) note(id, tostring(object), '[' .. text .. ']') end");
  // 15000, 15004 and 15006 are left out because they carry asset replies. 15005 gets an empty text
  // to show that the script receives an empty string: joining nil with '..' would raise an error
  // in Lua.
  for (std::uint16_t id : {15001, 15002, 15003, 15005, 15007}) {
    LuaEventMsg msg(id, id == 15005 ? "" : "c" + std::to_string(id));
    Send(msg);
  }
  // A plain MsgBase has no text to read. The event still reaches gameEvent with an empty string,
  // and a warning is logged.
  framework::MsgBase bare(15003);
  Send(bare);
  EXPECT_THAT(Journal(), ElementsAre("15001 nil [c15001]", "15002 nil [c15002]", "15003 nil [c15003]",
                                     "15005 nil []", "15007 nil [c15007]", "15003 nil []"));
  EXPECT_TRUE(capture_.Contains(engine::LogLevel::Warning,
                                "LuaInterface: message 15003 is not a LuaEventMsg; passed on without text"));
}

TEST_F(LuaInterfaceTest, PlacedTemplateOpensItsWindowsBeforeGameEvent) {
  // The window object is inactive in the template; a behaviour below an inactive object that carries
  // no behaviour of its own stays asleep.
  auto tree = nlohmann::json::parse(R"({"name": "Window", "children": [
      {"name": "Panel", "active": false, "components": [
        {"type": "LuaBehaviour", "fields": {"luaScript": "window.lua.txt"}}]},
      {"name": "Closed", "active": false, "children": [
        {"name": "Inner", "active": false, "components": [
          {"type": "LuaBehaviour", "fields": {"luaScript": "inner.lua.txt"}}]}]}
    ]})");
  // The template refers to its scripts by name, so both must be in Assets before the reply is
  // sent. The fixture's destructor clears them.
  engine::Assets::Add(engine::TextAsset::Create("window.lua.txt", R"(
    function awake() note('awake') end
    function onEnable() note('onEnable') end
    function openWindow(data) note('openWindow', data) end
    function start() note('start') end
  )"));
  engine::Assets::Add(engine::TextAsset::Create("inner.lua.txt", "note('inner woke')"));
  Host(
      "function gameEvent(id, object, text) note('gameEvent', id, object.name, object.parent == nil, '[' .. "
      "text .. ']') end");

  AssetReply reply;
  reply.msgID = 15000;
  reply.value = {engine::TemplateAsset::Create("Window", tree)};
  reply.objName = "ShopWindow";
  reply.data = "{\"tab\": 2}";
  Send(reply);
  // Panel is activated first, so it wakes and is enabled before openWindow gets the reply's data.
  // gameEvent comes last, and its text is empty because the data went to the window.
  EXPECT_THAT(Journal(), ElementsAre("awake", "onEnable", "openWindow {\"tab\": 2}",
                                     "gameEvent 15000 ShopWindow true []"));
  engine::GameObject* copy = engine::GameObject::Find("ShopWindow");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->FindChild("Panel")->ActiveSelf());
  // Inner's own flag is switched on, but its parent Closed stays inactive, so Inner does not wake
  // and 'inner woke' is missing from the journal.
  EXPECT_TRUE(copy->FindChild("Closed/Inner")->ActiveSelf());
  EXPECT_FALSE(copy->FindChild("Closed")->ActiveSelf());
  ClearJournal();
  // start waits for the first frame after placing, so openWindow runs before it and cannot rely on
  // anything start sets up.
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("start"));
}

TEST_F(LuaInterfaceTest, PlacedTemplateGoesUnderTheRepliesParent) {
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  Host("function gameEvent(id, object) note(object.path) end");
  AssetReply reply;
  reply.msgID = 15000;
  reply.value = {engine::TemplateAsset::Create(
      "Item", nlohmann::json::parse(R"({"name": "Item", "position": [1, 2, 3]})"))};
  reply.parentObj = canvas;
  reply.objName = "Item7";
  Send(reply);
  EXPECT_THAT(Journal(), ElementsAre("Canvas/Item7"));
  // The position in the template is kept as the local position under the new parent.
  EXPECT_EQ(canvas->Child(0)->GetTransform().LocalPosition(), glm::vec3(1, 2, 3));
}

TEST_F(LuaInterfaceTest, ScriptCacheRepliesAreFiledAndTheLastOneStartsTheGame) {
  LuaInterface* host =
      Host("function startGame() note('startGame') end function gameEvent() note('gameEvent') end");
  auto* owner = host->GetGameObject()->AddComponent<CacheHost>();
  ScriptCache& cache = owner->cache;
  const std::string paths[] = {"Config/Items.txt", "Lua/Protobuf/Login.txt", "Lua/Game/main.lua.txt"};
  // All three paths are requested before the first reply, so the cache is complete only at the
  // third. The loop checks before each reply that the game has not started yet.
  cache.RequestConfig(paths[0]);
  cache.RequestPb(paths[1]);
  cache.RequestLuaScript(paths[2]);
  for (const std::string& path : paths) {
    EXPECT_TRUE(Journal().empty()) << "started before " << path;
    AssetReply reply;
    reply.msgID = 15004;
    reply.objName = path;
    // The text starts with the UTF-8 byte order mark, which must be gone from the stored content.
    // The escape may stand directly before "text" only because 't' is not a hex digit; a letter
    // such as 'a' would be read as part of it.
    reply.value = {engine::TextAsset::Create(path, "\xEF\xBB\xBFtext of " + path)};
    Send(reply);
  }
  EXPECT_THAT(Journal(), ElementsAre("startGame"));
  EXPECT_EQ(cache.GetConfigContent(paths[0]), "text of Config/Items.txt");
  EXPECT_EQ(cache.GetPbContent(paths[1]), "text of Lua/Protobuf/Login.txt");
  // Scripts are stored as bytes, unlike the strings of the other two stores, so the expected text
  // is converted before comparing.
  std::string script = "text of Lua/Game/main.lua.txt";
  EXPECT_EQ(cache.GetLuaScriptContent(paths[2]), script::Bytes(script.begin(), script.end()));
  // A sum of 3 shows that each reply was filed in one store only.
  EXPECT_EQ(cache.Configs().Size() + cache.Pbs().Size() + cache.LuaScripts().Size(), 3u);
}

TEST_F(LuaInterfaceTest, ConfigTestComesBeforeProtobufTest) {
  LuaInterface* host = Host("");
  ScriptCache& cache = host->GetGameObject()->AddComponent<CacheHost>()->cache;
  AssetReply reply;
  reply.msgID = 15004;
  // The path contains both folder names, so the order of the tests decides: it is filed as a
  // config and the protobuf store stays empty.
  reply.objName = "Protobuf/Config/both.txt";
  reply.value = {engine::TextAsset::Create("both", "x")};
  Send(reply);
  EXPECT_EQ(cache.GetConfigContent("Protobuf/Config/both.txt"), "x");
  EXPECT_TRUE(cache.GetPbKeys().empty());
}

TEST_F(LuaInterfaceTest, LoadedTextureIsShownOnTheTargetsImage) {
  Host("function gameEvent() note('gameEvent') end");
  engine::GameObject* icon = engine::GameObject::Create("Icon");
  auto* image = icon->AddComponent<engine::Image>();
  AssetReply reply;
  reply.msgID = 15006;
  reply.parentObj = icon;
  reply.value = {engine::Texture::Create("tex", 4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255))};
  Send(reply);
  ASSERT_NE(image->sprite, nullptr);
  // The sprite covers the whole 4 by 2 texture and has its pivot in the centre. The reply is
  // handled by the host alone, so gameEvent is not called.
  EXPECT_EQ(image->sprite->Rect(), (engine::SpriteRect{0, 0, 4, 2}));
  EXPECT_EQ(image->sprite->Pivot(), glm::vec2(0.5f, 0.5f));
  EXPECT_TRUE(Journal().empty());
}

TEST_F(LuaInterfaceTest, RepliesWithoutAUsableFirstObjectAreLoggedAndSkipped) {
  LuaInterface* host =
      Host("function gameEvent(id) note('gameEvent', id) end function startGame() note('startGame') end");
  ScriptCache& cache = host->GetGameObject()->AddComponent<CacheHost>()->cache;
  engine::GameObject* icon = engine::GameObject::Create("Icon");
  auto* image = icon->AddComponent<engine::Image>();
  // A null value stands for a reply with an empty list, which the error line reports as
  // "(nothing)". The other rows hold an asset of the wrong type, whose type name appears instead.
  struct Case {
    std::uint16_t id;
    std::shared_ptr<engine::Asset> value;
    const char* error;
  } cases[] = {
      {15000, nullptr, "LuaInterface: reply 15000 for 'obj' holds no template (nothing); skipped"},
      {15000, engine::TextAsset::Create("t", "x"),
       "LuaInterface: reply 15000 for 'obj' holds no template (TextAsset); skipped"},
      {15004, nullptr, "LuaInterface: reply 15004 for 'obj' holds no text asset (nothing); skipped"},
      {15006, engine::TextAsset::Create("t", "x"),
       "LuaInterface: reply 15006 for 'obj' holds no texture (TextAsset); skipped"},
  };
  for (const auto& c : cases) {
    capture_.Clear();
    AssetReply reply;
    reply.msgID = c.id;
    reply.objName = "obj";
    // The parent has an Image and the script has both gameEvent and startGame, so a reply that was
    // handled in spite of its error would leave a trace in the checks at the end.
    reply.parentObj = icon;
    if (c.value) reply.value = {c.value};
    Send(reply);
    EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
  }
  framework::MsgBase notAReply(15000);
  capture_.Clear();
  Send(notAReply);
  EXPECT_EQ(Errors(), std::vector<std::string>{"LuaInterface: message 15000 is not an asset reply; skipped"});
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(image->sprite, nullptr);
  EXPECT_EQ(engine::GameObject::Find("obj"), nullptr);
  // Nothing was requested, so the cache already counts as finished. The journal is still empty,
  // which shows that the bad 15004 reply was skipped before it could start the game.
  EXPECT_TRUE(cache.IsLuaCacheFinished());
}

TEST_F(LuaInterfaceTest, CheckInitInstallsTheCacheLoaderAndBringsUpTheLoaders) {
  engine::GameObject* loaders = engine::GameObject::Create("Loaders");
  loaders->AddComponent<framework::MainOthers>();
  // The script calls require in start and not in awake, because the cache is added only after Host
  // returns, when awake is already over. start runs in the Step below.
  LuaInterface* host = Host(R"(
    function start()
      self:CheckInit()
      local util = require('Lua/Common/util')
      note(util.twice(21), package.loaded['Lua/Common/util'] == util)
      local ok, message = pcall(require, 'Lua.Common.util')
      note(tostring(ok), tostring(message:find("no cached script for module 'Lua.Common.util'", 1, true) ~= nil))
    end
  )");
  ScriptCache& cache = host->GetGameObject()->AddComponent<CacheHost>()->cache;
  std::string module = "local chunk = ... return { twice = function(x) return 2 * x end, chunk = chunk }";
  // The loader finds a module under its name plus ".lua.txt". Dots are not turned into slashes, so
  // 'Lua.Common.util' finds nothing although 'Lua/Common/util' does.
  cache.SaveLuaScript("Lua/Common/util.lua.txt", script::Bytes(module.begin(), module.end()));
  engine_->Step();
  EXPECT_THAT(Journal(), ElementsAre("42 true", "false true"));
  // CheckInit put these components on the object that carries MainOthers, not on the host.
  EXPECT_NE(loaders->GetComponent("NativeResLoader"), nullptr);
  EXPECT_NE(loaders->GetComponent("Tcp"), nullptr);
  // The leading '@' is Lua's mark for a chunk named after a file, so error messages and tracebacks
  // show the cached path.
  EXPECT_EQ(Env().Evaluate<std::string>("return debug.getinfo(require('Lua/Common/util').twice).source"),
            "@Lua/Common/util.lua.txt");
}

}  // namespace
}  // namespace lua::testing

// HotUpdateTool's caches as the Lua host fills and reads them: replies of event 15004 through the bus,
// startGame on the reply that completes the cache, require served from the cache.

#include "lua/script_cache.h"

#include <gmock/gmock.h>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/register.h"
#include "engine/text_asset.h"
#include "framework/asset_reply.h"
#include "framework/managers.h"
#include "framework/msg_center.h"
#include "framework/register.h"
#include "framework/session.h"
#include "hotupdate/hot_update_tool.h"
#include "hotupdate/register.h"
#include "lua/lua_interface.h"
#include "lua/register.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace {

using ::testing::ElementsAre;

// Feeds the tool's script cache with replies built by hand. The fixture puts a message bus on one
// object and, on another, the tool beside a Lua host whose startGame notes what it could require
// and read. A test requests entries, sends replies through the bus and reads the notes back with
// Calls(). The budget test skips the bus: it stores texts from Lua code run in the main
// environment, and restores the memory limit at its end.
class ScriptCacheTest : public ::testing::Test {
 protected:
  ScriptCacheTest() {
    engine::RegisterComponents();
    framework::RegisterComponents();
    lua::RegisterComponents();
    hotupdate::RegisterComponents();
    engine::GameObject::Create("Bus")->AddComponent<framework::MsgCenter>();
    engine::GameObject* main = engine::GameObject::Create("Main");
    // Main stays inactive until its script text is assigned, so the host has the text when it is
    // activated.
    main->SetActive(false);
    tool_ = main->AddComponent<hotupdate::HotUpdateTool>();
    auto* host = main->AddComponent<lua::LuaInterface>();
    host->luaScript = engine::TextAsset::Create("main.lua.txt", R"(
      calls = {}
      function startGame()
        local game = require('Lua/Game/main')
        calls[#calls + 1] = game.name .. ' ' .. tool:GetConfigContent('Config/Items.txt')
      end)");
    main->SetActive(true);
    // This can follow activation because the script's top level only defines calls and startGame;
    // tool is looked up when startGame runs.
    host->scriptEnv.Set("tool", tool_);
  }

  static script::LuaEnv& Env() { return script::MainEnv::Get(); }

  // objName must be the path exactly as it was requested, since it picks the cache entry to fill.
  void Reply(const std::string& path, const std::string& text) {
    framework::AssetReply reply;
    reply.msgID = 15004;
    reply.objName = path;
    reply.value = {engine::TextAsset::Create(path, text)};
    framework::LuaManager::Instance()->SendMsg(reply);
  }

  std::vector<std::string> Calls() {
    auto host = tool_->GetComponent<lua::LuaInterface>();
    return host->scriptEnv.Get<std::vector<std::string>>("calls");
  }

  engine::Engine engine_;
  hotupdate::HotUpdateTool* tool_ = nullptr;
};

// With nothing requested nothing is pending, so the cache counts as finished. An unknown config or
// pb reads as an empty string, an unknown script as nullopt.
TEST_F(ScriptCacheTest, EmptyCachesAreFinishedAndAnswerEmpty) {
  EXPECT_TRUE(tool_->GetScriptCache().IsLuaCacheFinished());
  EXPECT_EQ(tool_->GetScriptCache().GetConfigContent("Config/None.txt"), "");
  EXPECT_EQ(tool_->GetScriptCache().GetPbContent("Protobuf/None.txt"), "");
  EXPECT_EQ(tool_->GetScriptCache().GetLuaScriptContent("None.lua.txt"), std::nullopt);
  EXPECT_TRUE(tool_->GetScriptCache().GetPbKeys().empty());
}

// Four entries wait and three replies leave Login empty, so startGame has not run. The fourth
// reply runs it once: the required table gives "game", the config gives "sword=1".
TEST_F(ScriptCacheTest, TheReplyFillingTheLastEntryStartsTheGameWhichRequiresFromTheCache) {
  tool_->CheckInit();
  lua::ScriptCache& cache = tool_->GetScriptCache();
  cache.RequestLuaScript("Lua/Game/main.lua.txt");
  cache.RequestConfig("Config/Items.txt");
  cache.RequestPb("Lua/Protobuf/Login.txt");
  cache.RequestPb("Lua/Protobuf/Chat.txt");
  EXPECT_FALSE(tool_->GetScriptCache().IsLuaCacheFinished());

  Reply("Lua/Protobuf/Chat.txt", "message Chat {}");
  Reply("Config/Items.txt", "sword=1");
  Reply("Lua/Game/main.lua.txt", "return { name = 'game' }");
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(tool_->GetScriptCache().IsLuaCacheFinished());
  Reply("Lua/Protobuf/Login.txt", "message Login {}");
  EXPECT_THAT(Calls(), ElementsAre("game sword=1"));
  EXPECT_TRUE(tool_->GetScriptCache().IsLuaCacheFinished());
  // Keys keep the order of the requests: Login comes first although Chat was filled before it.
  EXPECT_THAT(tool_->GetScriptCache().GetPbKeys(),
              ElementsAre("Lua/Protobuf/Login.txt", "Lua/Protobuf/Chat.txt"));
  EXPECT_EQ(tool_->GetScriptCache().GetPbContent("Lua/Protobuf/Login.txt"), "message Login {}");

  Reply("Config/Items.txt", "sword=2");  // a replacement keeps the cache complete and starts again
  EXPECT_THAT(Calls(), ElementsAre("game sword=1", "game sword=2"));
}

TEST_F(ScriptCacheTest, CheckInitNeedsTheHostOnTheSameObject) {
  engine::LogCapture capture;
  engine::GameObject::Create("Alone")->AddComponent<hotupdate::HotUpdateTool>()->CheckInit();
  EXPECT_THAT(capture.Texts(engine::LogLevel::Error),
              ElementsAre("HotUpdateTool: no LuaInterface on 'Alone'"));
}

// The texts a script stores through the tool count against the scripts' memory budget: storing past it
// is refused with an error naming the text, the cache keeps what it had, and what a replaced or dropped
// text held is usable again.
TEST_F(ScriptCacheTest, WhatScriptsStoreCountsAgainstTheirMemoryBudget) {
  script::LuaEnv& env = Env();
  const std::size_t savedLimit = env.MemoryLimit();
  // Leaves 16 MiB of room above current use, so the 24 texts of 1 MiB tried below cannot all fit.
  env.SetMemoryLimit(env.MemoryInUse() + (std::size_t{16} << 20));
  const lua::ScriptCache& cache = tool_->GetScriptCache();
  const std::size_t storedBefore = cache.StoredBytes();
  // Chunks run directly in env see its globals; the fixture set tool only in the host's own
  // environment.
  env.Globals().Set("tool", tool_);
  env.Run(R"(
    stored, refusal = 0, nil
    local text = ('x'):rep(1 << 20)
    for i = 1, 24 do
      local ok, message = pcall(tool.SaveLuaScript, tool, 'Lua/Big/' .. i .. '.lua.txt', text)
      if not ok then refusal = message break end
      stored = i
    end)",
          "hoard");
  // Lua's own copy of the text takes 1 MiB of the 16, so at most 15 can be stored; the lower bound
  // leaves slack for the interpreter's other memory.
  const auto stored = env.Evaluate<int>("return stored");
  EXPECT_GE(stored, 10);
  EXPECT_LT(stored, 16);
  EXPECT_EQ(env.Evaluate<std::string>("return refusal"),
            "SaveLuaScript: 'Lua/Big/" + std::to_string(stored + 1) + ".lua.txt' (" +
                std::to_string(lua::OrderedCache<script::Bytes>::Cost(
                    "Lua/Big/" + std::to_string(stored + 1) + ".lua.txt", 1 << 20)) +
                " bytes) refused: it would pass the scripts' memory budget of " +
                std::to_string(env.MemoryLimit() >> 20) + " MiB (scriptMemoryMiB)");
  EXPECT_LE(env.MemoryInUse(), env.MemoryLimit());
  EXPECT_FALSE(cache.GetLuaScriptContent("Lua/Big/" + std::to_string(stored + 1) + ".lua.txt"));
  std::size_t expected = 0;
  // Summed entry by entry because the cost depends on the name too, and 'Lua/Big/10.lua.txt' is a
  // character longer than 'Lua/Big/9.lua.txt'.
  for (int i = 1; i <= stored; ++i)
    expected += lua::OrderedCache<script::Bytes>::Cost("Lua/Big/" + std::to_string(i) + ".lua.txt", 1 << 20);
  EXPECT_EQ(cache.StoredBytes() - storedBefore, expected);

  // Replacing the texts with short ones gives the room back, to scripts and to stores alike.
  env.Run("for i = 1, stored do tool:SaveLuaScript('Lua/Big/' .. i .. '.lua.txt', 'return ' .. i) end",
          "shrink");
  // These two need at least 8 MiB, while ten or more stored texts of 1 MiB would leave at most 6
  // of the 16.
  env.Run("tool:SaveConfig('Config/Big.txt', ('y'):rep(4 << 20)) big = ('z'):rep(4 << 20)", "again");
  EXPECT_EQ(cache.GetConfigContent("Config/Big.txt").size(), std::size_t{4} << 20);
  // Drops the big string and the global reference to this fixture's tool before the old limit
  // returns.
  env.Run("big = nil tool = nil collectgarbage()", "drop");
  env.SetMemoryLimit(savedLimit);
}

}  // namespace

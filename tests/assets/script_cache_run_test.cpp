// A whole script-cache run: CheckInit brings up the real asset loaders, CacheLuaScript requests every line
// of the packed script list, and the replies fill the three caches until the game starts, once.

#include <gtest/gtest.h>

#include "assets/iab_manager.h"
#include "assets/iab_manifest_loader.h"
#include "assets/register.h"
#include "engine/archive.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/text_asset.h"
#include "framework/msg_center.h"
#include "framework/session.h"
#include "framework/start_up.h"
#include "hotupdate/hot_update_tool.h"
#include "lua/lua_interface.h"
#include "script/lua_env.h"
#include "script/main_env.h"
#include "support/packing/pack_fixture.h"
#include "support/packing/script_cache_content.h"
#include "support/temp_dir.h"

namespace {

// Packs the script content into a data folder and builds the Main object that carries the message
// centre and loaders. The engine is declared first, so it is destroyed after the folders.
class ScriptCacheRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::RegisterScriptCacheComponents();
    assets::RegisterComponents();  // MainOthers attaches the real ILoaderManager and NativeResLoader
    engine_.Application().SetPersistentDataPath(data_.String());

    auto packed = testsupport::PackScriptCacheContent(content_, data_ / "AssetBundles/Android");
    ASSERT_TRUE(packed.ok) << packed.error;
    // Must be the same folder the content was packed into just above, or the manifest would be
    // looked for elsewhere.
    assets::IABManifestLoader::Instance().SetManifestPath((data_ / "AssetBundles/Android").string());

    main_ = engine::GameObject::Create("Main");
    main_->AddComponent<framework::MsgCenter>();
    main_->AddComponent<framework::MainOthers>();
  }
  void TearDown() override {
    assets::IABManager::DisposeAllBundleAndRes();
    engine::Assets::Clear();
  }

  engine::Engine engine_;
  testsupport::TempDir data_;
  testsupport::Content content_;
  // A plain pointer to the object that SetUp creates; the fixture does not delete it.
  engine::GameObject* main_ = nullptr;
};

TEST_F(ScriptCacheRunTest, APackedScriptListFillsAllThreeCachesAndStartsTheGameOnce) {
  auto [host, tool] =
      testsupport::AddLuaHostWithTool("starts = 0 function startGame() starts = starts + 1 end");

  tool->CheckInit();
  ASSERT_NE(main_->GetComponent("NativeResLoader"), nullptr);
  tool->CacheLuaScript();
  EXPECT_FALSE(tool->GetScriptCache().IsLuaCacheFinished());
  for (int i = 0; i < 100 && !tool->GetScriptCache().IsLuaCacheFinished(); ++i) {
    ASSERT_TRUE(engine::Archive::FlushAsyncOpens(10.0));
    engine_.Step();
  }
  ASSERT_TRUE(tool->GetScriptCache().IsLuaCacheFinished());
  EXPECT_EQ(host->scriptEnv.Get<int>("starts"), 1);
  EXPECT_EQ(tool->GetScriptCache().GetConfigContent("Config/items.json"), "[1, 2, 3]");
  EXPECT_EQ(tool->GetScriptCache().GetPbContent("Protobuf/login.txt"), "message Login {}");
  std::string main = "return 'main'";
  EXPECT_EQ(tool->GetScriptCache().GetLuaScriptContent("main.lua.txt"), script::Bytes(main.begin(), main.end()));
  // Modules load synchronously from the cache now.
  auto& env = script::MainEnv::Get();
  EXPECT_EQ(env.Evaluate<std::string>("return require('Lua/ui/login').name"), "login");
  for (int i = 0; i < 5; ++i)
    engine_.Step();
  EXPECT_EQ(host->scriptEnv.Get<int>("starts"), 1);
}

}  // namespace

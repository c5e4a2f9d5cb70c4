#pragma once
// The client as the audio requests meet it: the bus with the audio module's manager, MainOthers, a packed
// bundle root whose archive "sounds" (scene "Game") holds clips of one constant value each, and the Lua
// host with AudioTool beside it. The host's script calls CheckInit in awake, so the loaders and the
// audio controller are attached before the test's first frame; it keeps the tool in the global `audio`.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "assets/iab_manager.h"
#include "assets/iab_manifest_loader.h"
#include "assets/register.h"
#include "engine/archive.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/register.h"
#include "engine/text_asset.h"
#include "framework/msg_center.h"
#include "framework/register.h"
#include "framework/start_up.h"
#include "gameplay/audio/audio_manager.h"
#include "gameplay/audio/audio_tool.h"
#include "gameplay/audio/register.h"
#include "hotupdate/register.h"
#include "lua/lua_interface.h"
#include "lua/register.h"
#include "script/lua_env.h"
#include "script/main_env.h"
#include "support/packing/pack_fixture.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

namespace audiotest {

// Clip lengths and levels: each clip is one value throughout, so what the mix holds at any time is the
// sum of the gains times these levels.
inline constexpr double kMusicSeconds = 1.0;
inline constexpr float kMusicLevel = 0.5f;
inline constexpr double kClickSeconds = 1.0;
inline constexpr float kClickLevel = 0.25f;
inline constexpr float kBellLevel = 0.125f;

inline void RegisterAudioTestComponents() {
  engine::RegisterComponents();
  framework::RegisterComponents();
  lua::RegisterComponents();
  hotupdate::RegisterComponents();
  assets::RegisterComponents();
  gameplay::RegisterAudioComponents();
}

// Writes the clips (music and click mono, bell stereo) and packs them, with a text that is no clip, into
// `bundleRoot`.
inline void PackSounds(const testsupport::Content& content, const std::filesystem::path& bundleRoot) {
  ASSERT_TRUE(testsupport::WriteWav(content.Root() / "clips/music.wav",
                                    testsupport::ConstantSound(kMusicSeconds, kMusicLevel)));
  ASSERT_TRUE(testsupport::WriteWav(content.Root() / "clips/click.wav",
                                    testsupport::ConstantSound(kClickSeconds, kClickLevel)));
  ASSERT_TRUE(testsupport::WriteWav(content.Root() / "clips/bell.wav",
                                    testsupport::ConstantSound(0.5, kBellLevel, 8000, 2)));
  content.Write("clips/note.txt", "not a clip");
  auto result = content.Pack(R"({
    "archives": [{"name": "sounds", "folder": "clips"}],
    "scenes": {"Game": {"sounds": "sounds"}}
  })",
                             bundleRoot);
  ASSERT_TRUE(result.ok) << result.error;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAudioTestComponents();
    engine_ = std::make_unique<engine::Engine>();
    engine_->Application().SetPersistentDataPath(data_.String());
    PackSounds(content_, BundleRoot());
    auto& manifest = assets::IABManifestLoader::Instance();
    manifest.SetManifestPath(BundleRoot().string());  // ILoaderManager reads it when it wakes
    BringUp();
  }
  void TearDown() override {
    engine_.reset();
    assets::IABManager::DisposeAllBundleAndRes();
    assets::IABManager::LoadHelper().Clear();
    engine::Assets::Clear();
  }

  std::filesystem::path BundleRoot() const { return data_ / "AssetBundles/Android"; }

  // The scene of a (re)started client: the bus, the loaders' object and the Lua host with the tool.
  void BringUp(const std::string& extraScript = "") {
    engine::GameObject::Create("Bus")->AddComponent<framework::MsgCenter>();
    engine::GameObject::Create("Loaders")->AddComponent<framework::MainOthers>();
    engine::GameObject* main = engine::GameObject::Create("Main");
    main->SetActive(false);
    tool_ = main->AddComponent<gameplay::AudioTool>();
    host_ = main->AddComponent<lua::LuaInterface>();
    host_->luaScript = engine::TextAsset::Create(
        "main.lua.txt",
        "function awake() _G.audio = self.gameObject:GetComponent('AudioTool') self:CheckInit() end\n" +
            extraScript);
    main->SetActive(true);
    capture_.Clear();  // the loaders' own lines ("Tcp is a placeholder", the manifest) are not the tests'
  }

  // A restart of the client on the same data folder: a new engine and scene.
  void Restart() {
    engine_.reset();
    assets::IABManager::DisposeAllBundleAndRes();
    assets::IABManager::LoadHelper().Clear();
    engine_ = std::make_unique<engine::Engine>();
    engine_->Application().SetPersistentDataPath(data_.String());
    BringUp();
  }

  static void Lua(const std::string& code) { script::MainEnv::Get().Run(code, "test"); }

  // One frame of `dt` after the archive thread has read every file asked for so far.
  void Frame(double dt = 0.025) {
    ASSERT_TRUE(engine::Archive::FlushAsyncOpens(10.0));
    engine_->Step(dt);
  }
  void Frames(int count, double dt = 0.025) {
    for (int i = 0; i < count; ++i)
      Frame(dt);
  }
  // Frames until the game clock reaches `time`.
  void FramesUntil(double time, double dt = 0.025) {
    for (int i = 0; i < 100000 && engine_->Time() + dt <= time + 1e-9; ++i)
      Frame(dt);
  }

  static gameplay::AudioManager& Manager() {
    gameplay::AudioManager* manager = gameplay::AudioManager::Instance();
    EXPECT_NE(manager, nullptr);
    return *manager;
  }

  std::unique_ptr<engine::Engine> engine_;
  testsupport::TempDir data_;
  testsupport::Content content_;
  gameplay::AudioTool* tool_ = nullptr;
  lua::LuaInterface* host_ = nullptr;
  engine::LogCapture capture_;
};

}  // namespace audiotest

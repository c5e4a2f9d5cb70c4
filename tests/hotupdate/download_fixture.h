/*
 * Builds a small game world for each test and lets the test move its time forward frame by frame.
 * The constructor wires the bus, the tool and the Lua host together; a test then points the
 * session at a server, starts a download on the tool and steps until a condition holds. Results
 * are read back from the Lua event list, the captured log and the two bundle folders. The session
 * is shared by the whole process, so its server choice is cleared both before and after each test.
 */
#pragma once
// A HotUpdateTool on the Lua host's object with a script that records every Lua event it receives
// ("<id> <text>"), a persistent and a packaged data folder of its own, and the engine stepped by hand
// while real transfers run on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/register.h"
#include "engine/text_asset.h"
#include "engine/web_request.h"
#include "framework/msg_center.h"
#include "framework/register.h"
#include "framework/session.h"
#include "hotupdate/hot_update_tool.h"
#include "hotupdate/register.h"
#include "lua/lua_interface.h"
#include "lua/register.h"
#include "support/packing/pack_fixture.h"
#include "support/temp_dir.h"

namespace testsupport {

class DownloadFixture : public ::testing::Test {
 protected:
  // The order matters: component types are registered and the data folders set before any object
  // exists. Main is inactive while its components are added, so neither wakes until luaScript is
  // in place and the object is switched on.
  DownloadFixture() {
    engine::RegisterComponents();
    framework::RegisterComponents();
    lua::RegisterComponents();
    hotupdate::RegisterComponents();
    engine_.Application().SetPersistentDataPath(data_.String());
    engine_.Application().SetPackagedDataPath(package_.String());
    framework::Session::Instance().SetCurGameUrl(std::nullopt);
    engine::GameObject::Create("Bus")->AddComponent<framework::MsgCenter>();
    engine::GameObject* main = engine::GameObject::Create("Main");
    main->SetActive(false);
    tool_ = main->AddComponent<hotupdate::HotUpdateTool>();
    host_ = main->AddComponent<lua::LuaInterface>();
    host_->luaScript = engine::TextAsset::Create("main.lua.txt", R"(
      events = {}
      function gameEvent(id, object, text) events[#events + 1] = string.format('%d %s', id, text) end)");
    main->SetActive(true);
    host_->scriptEnv.Set("tool", tool_);
    engine_.Step();
  }
  ~DownloadFixture() override { framework::Session::Instance().SetCurGameUrl(std::nullopt); }

  // The platform folder is written out as Android, so a test that switches the engine to another
  // platform can't use this path or PackagedRoot.
  std::filesystem::path Root() const { return data_.Path() / "AssetBundles" / "Android"; }
  std::filesystem::path PackagedRoot() const { return package_.Path() / "AssetBundles" / "Android"; }

  // Only CdnUrl is filled in; the other fields of the server set keep their defaults.
  void UseCdn(const std::string& cdnUrl) {
    framework::GameUrl url;
    url.CdnUrl = cdnUrl;
    framework::Session::Instance().SetCurGameUrl(url);
  }

  // Gives a fresh copy of the Lua table at each call, in order of arrival, so call it again after
  // stepping.
  std::vector<std::string> Events() { return host_->scriptEnv.Get<std::vector<std::string>>("events"); }

  // Steps frames (waiting a little for the transfers in between) until `done` holds, at most `frames`.
  bool StepUntil(const std::function<bool()>& done, int frames = 4000) {
    // The condition is tested before each frame, so one that already holds costs no frame, and
    // once more after the last. The wait is taken only while transfers are active, which keeps
    // idle frames fast.
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      if (engine::WebRequestService::Instance().ActiveCount() > 0)
        engine::WebRequestService::Instance().Wait(5);
      engine_.Step();
    }
    return done();
  }
  void StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      if (engine::WebRequestService::Instance().ActiveCount() > 0)
        engine::WebRequestService::Instance().Wait(5);
      engine_.Step();
    }
  }
  // True at once when no download is running, so start the download before calling this.
  bool DownloadEnds() {
    return StepUntil([this] { return !tool_->IsDownLoadAsset(); });
  }

  // Declared before the engine, so it captures from before the engine is built until after it is
  // destroyed.
  engine::LogCapture log_;
  engine::Engine engine_;
  TempDir data_;
  TempDir package_;
  hotupdate::HotUpdateTool* tool_ = nullptr;
  lua::LuaInterface* host_ = nullptr;
};

}  // namespace testsupport

#pragma once
// A scene with the bus up and the Lua environment open, helpers that add script-bound components with
// their script text, and a `note(...)` function through which scripts write a journal the tests read.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/register.h"
#include "engine/scene.h"
#include "engine/text_asset.h"
#include "framework/msg_center.h"
#include "framework/register.h"
#include "framework/session.h"
#include "lua/long_press.h"
#include "lua/lua_behaviour.h"
#include "lua/lua_delay_action.h"
#include "lua/lua_interface.h"
#include "lua/register.h"
#include "lua/script_cache.h"
#include "lua/scroll_rect_behaviour.h"
#include "script/lua_env.h"
#include "script/main_env.h"
#include "support/journal.h"

namespace lua::testing {

// Owns the script caches the way HotUpdateTool does, for hosts tested without the hot-update module.
class CacheHost : public engine::Component, public ScriptCacheHost {
  ENGINE_COMPONENT(CacheHost)
 public:
  ScriptCache cache;
  ScriptCache& GetScriptCache() override { return cache; }
};

// Every function a carrier may call but awake, each noting its name (openWindow also its data).
inline const std::string kEveryFunctionButAwake = R"(
  function onEnable() note('onEnable') end
  function start() note('start') end
  function update() note('update') end
  function lateUpdate() note('lateUpdate') end
  function fixedUpdate() note('fixedUpdate') end
  function ondestroy() note('ondestroy') end
  function openWindow(data) note('openWindow', data) end
  function onLongPress() note('onLongPress') end
  function onEndDrag() note('onEndDrag') end
  function gameEvent() note('gameEvent') end
  function startGame() note('startGame') end
)";

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    engine::RegisterComponents();
    framework::RegisterComponents();
    lua::RegisterComponents();
    engine_ = std::make_unique<engine::Engine>();
    bus_ = engine::GameObject::Create("Bus");
    bus_->AddComponent<framework::MsgCenter>();  // opens the Lua environment (one per test process)
    LuaInterface::lastGCTime = 0;
    LuaBehaviour::lastGCTime = 0;
    LuaDelayAction::lastGCTime = 0;
    LongPress::lastGCTime = 0;
    ScrollRectBehaviour::lastGCTime = 0;
    Env().Run(R"(journal = {}
      function note(...)
        local parts = {}
        for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
        journal[#journal + 1] = table.concat(parts, ' ')
      end)",
              "setup");
    capture_.Clear();
  }
  ~HostTest() override {
    engine_.reset();
    engine::Assets::Clear();
  }

  static script::LuaEnv& Env() { return script::MainEnv::Get(); }

  // Adds a T running `code` (chunk name `chunk`) on a new object; `configure` sets fields before it wakes.
  template <class T>
  T* Add(const std::string& objectName, const std::string& code, std::function<void(T&)> configure = {},
         engine::GameObject* parent = nullptr, const std::string& chunk = "script.lua.txt") {
    engine::GameObject* object = engine::GameObject::Create(objectName, parent);
    object->SetActive(false);
    T* component = object->AddComponent<T>();
    component->luaScript = engine::TextAsset::Create(chunk, code);
    if (configure) configure(*component);
    object->SetActive(true);
    return component;
  }

  std::vector<std::string> Journal() { return testsupport::Journal(Env()); }
  void ClearJournal() { Env().Run("journal = {}", "clear"); }

  // Frames of `dt` seconds until the engine's clock reaches `until`.
  void StepUntil(double until, double dt = 0.25) {
    for (int i = 0; i < 100000 && engine_->Time() + dt <= until + 1e-9; ++i)
      engine_->Step(dt);
  }

  std::vector<std::string> Errors() const { return capture_.Texts(engine::LogLevel::Error); }

  std::unique_ptr<engine::Engine> engine_;
  engine::GameObject* bus_ = nullptr;
  engine::LogCapture capture_;
};

}  // namespace lua::testing

#pragma once
// A map screen for walks driven by scripts: "Screen" holds the marker "TargetPos" and the map layer
// "Screen/Layer"; the map "Map" (MapTool, origin "Map/Origin") is opened 10 × 10 and fully passable.
// Figures are LuaFighters under the layer whose scripts note every "moving" and "moveCompleted". The
// movement clock runs on the engine's clock (the counter is the engine time in milliseconds), so a
// Step of 0.025 s is a 25 ms step of every walk. Scripts reach `map`, `mapObj` and every figure by its
// name as globals.

#include <cmath>
#include <string>
#include <vector>

#include "gameplay/movement/lua_fighter.h"
#include "gameplay/movement/register.h"
#include "gameplay/movement/story_board.h"
#include "gameplay/pathfinding/map_tool.h"
#include "gameplay/util/my_date_time.h"
#include "gameplay/util/time_manager.h"
#include "lua/host_fixture.h"

namespace movementtest {

inline const std::string kNotingFighter = R"(
  function moving(cell) note('moving', cell) end
  function moveCompleted(cell) note('moveCompleted', cell) end
)";

class WalkTest : public lua::testing::HostTest {
 protected:
  static constexpr double kFrame = 0.025;

  WalkTest() {
    gameplay::RegisterMovementComponents();
    gameplay::StoryBoard::RemoveAll();
    gameplay::TimeManager::LocalTimeSubServerTime = 0;
    gameplay::Entity::LuaFighter::lastGCTime = 0;
    gameplay::MyDateTime::SetClocks(
        {[this] { return static_cast<std::int32_t>(std::llround(engine_->Time() * 1000) + counterShift); },
         [] { return gameplay::MyDateTime::Before1970Ticks; }});
    screen = engine::GameObject::Create("Screen");
    marker = engine::GameObject::Create("TargetPos", screen);
    layer = engine::GameObject::Create("Layer", screen);
    mapObject = engine::GameObject::Create("Map");
    origin = engine::GameObject::Create("Origin", mapObject);
    tool = mapObject->AddComponent<gameplay::MapTool>();
    tool->Init(origin, 10, 10);
    for (int x = 0; x < 16; x++)
      for (int y = 0; y < 16; y++)
        tool->UpdateMap(x, y, 1);
    Env().Run("map = GameObject.Find('Map'):GetComponent('MapTool'); mapObj = GameObject.Find('Map')", "map");
    engine_->Step(kFrame);  // the map's first frame sets the clock
    capture_.Clear();
  }
  ~WalkTest() override {
    gameplay::StoryBoard::RemoveAll();
    gameplay::MyDateTime::ResetClocks();
  }

  // A LuaFighter named `name` under the layer at local (x, y), its script `code`; a global of its name.
  gameplay::Entity::LuaFighter* AddFighter(const std::string& name, const std::string& code = kNotingFighter,
                                           float x = 0, float y = 0, engine::GameObject* parent = nullptr) {
    auto* fighter = Add<gameplay::Entity::LuaFighter>(
        name, code,
        [&](gameplay::Entity::LuaFighter& f) {
          f.GetGameObject()->GetTransform().SetLocalPosition({x, y, 3});
        },
        parent ? parent : layer, name + ".lua.txt");
    Env().Run(name + " = GameObject.Find('" + fighter->GetGameObject()->Path() + "')", "find");
    return fighter;
  }

  void Script(const std::string& code) { Env().Run(code, "test.lua"); }

  // Runs `frames` frames; every journal line they write is returned as "FRAME: line", frames counted
  // from 1.
  std::vector<std::string> Frames(int frames, double dt = kFrame) {
    std::vector<std::string> lines;
    for (int frame = 1; frame <= frames; frame++) {
      ClearJournal();
      engine_->Step(dt);
      for (const std::string& line : Journal())
        lines.push_back(std::to_string(frame) + ": " + line);
    }
    ClearJournal();
    return lines;
  }

  std::int32_t counterShift = 0;
  engine::GameObject* screen = nullptr;
  engine::GameObject* marker = nullptr;
  engine::GameObject* layer = nullptr;
  engine::GameObject* mapObject = nullptr;
  engine::GameObject* origin = nullptr;
  gameplay::MapTool* tool = nullptr;
};

}  // namespace movementtest

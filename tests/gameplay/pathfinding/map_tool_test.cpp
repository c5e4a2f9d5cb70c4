// MapTool on a scene object of the engine: the requests, their log lines for bad input, and the hooks
// through which movement and the time helpers run with the map.

#include "gameplay/pathfinding/map_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "gameplay/pathfinding/register.h"

namespace pathfindingtest {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using gameplay::MapTool;
using testing::ElementsAre;
using testing::IsEmpty;

// Exercises a MapTool attached to a scene object: its path requests and map edits, what it logs
// for bad input, its start and frame hooks, and its creation by type name. The fixture puts an
// engine, a map object with a child origin object, and the tool in place but does not call Init. A
// test that needs a grid therefore calls Init first and then OpenAll, since a new grid starts
// fully blocked.
class MapToolTest : public testing::Test {
 protected:
  MapToolTest() {
    mapObject = engine::GameObject::Create("map");
    origin = engine::GameObject::Create("origin", mapObject);
    tool = mapObject->AddComponent<MapTool>();
  }

  // Covers the padded grid and not just the requested map, so after Init(origin, 100, 30) it opens
  // 128 x 128 cells.
  void OpenAll() {
    for (int32_t x = 0; x < tool->gridSizeXNum(); x++)
      for (int32_t y = 0; y < tool->gridSizeYNum(); y++)
        tool->UpdateMap(x, y, 1);
  }

  // As a member it is built before the constructor body runs, so the scene objects are created
  // while an engine exists.
  engine::Engine engine;
  engine::GameObject* mapObject = nullptr;
  engine::GameObject* origin = nullptr;
  MapTool* tool = nullptr;
};

TEST_F(MapToolTest, InitKeepsTheOriginAndSizesAndTheRequestsAnswerWithPathTexts) {
  LogCapture capture;
  tool->Init(origin, 100, 30);
  EXPECT_EQ(tool->itemInitObj.Get(), origin);
  EXPECT_EQ(tool->width(), 100);
  EXPECT_EQ(tool->heigth(), 30);
  // Both sides take the smallest power of two that holds the larger size: 100 needs 128, so the 30
  // rows are padded to 128 as well.
  EXPECT_EQ(tool->gridSizeXNum(), 128);
  EXPECT_EQ(tool->gridSizeYNum(), 128);
  EXPECT_EQ(tool->FindPath(1, 1, 4, 1), "");  // fully blocked
  OpenAll();
  EXPECT_EQ(tool->FindPath(1, 1, 4, 1), "|1_1|2_1|3_1|4_1");
  EXPECT_EQ(tool->FindFastPath(1, 1, 4, 1), "|1_1|4_1");
  tool->UpdateMap(4, 1, 0);
  EXPECT_EQ(tool->fixedObstruction()(4, 1), 0);
  EXPECT_EQ(tool->FindFastPath(1, 1, 4, 1), "");
  EXPECT_THAT(capture.Entries(), IsEmpty());
  EXPECT_EQ(tool->GetComponent<MapTool>(), tool);
  EXPECT_EQ(tool->TypeName(), "MapTool");
}

TEST_F(MapToolTest, BadInputIsLoggedAndChangesNothing) {
  LogCapture capture;
  EXPECT_EQ(tool->FindPath(0, 0, 1, 1), "");
  EXPECT_EQ(tool->FindFastPath(0, 0, 1, 1), "");
  tool->Init(origin, 8, 8);
  OpenAll();
  tool->Init(origin, 0, 8);
  // The null origin shows that a refused Init stores nothing: itemInitObj still holds the earlier
  // object afterwards.
  tool->Init(nullptr, 8, 5000);
  EXPECT_EQ(tool->gridSizeXNum(), 8);
  EXPECT_EQ(tool->itemInitObj.Get(), origin);
  tool->UpdateMap(8, 0, 1);
  // Row -1 must be refused, not clamped: with a clamp this 0 would block (0, 0), which is read
  // back as 1 below.
  tool->UpdateMap(0, -1, 0);
  EXPECT_EQ(tool->fixedObstruction()(0, 0), 1);
  EXPECT_EQ(tool->FindPath(-1, 0, 3, 3), "");
  EXPECT_EQ(tool->FindFastPath(0, 0, 3, 8), "");
  EXPECT_THAT(capture.Texts(LogLevel::Warning),
              ElementsAre("MapTool.FindPath: no map yet (Init was not called)",
                          "MapTool.FindFastPath: no map yet (Init was not called)",
                          "MapTool.UpdateMap: cell (8, 0) is outside the 8 x 8 grid",
                          "MapTool.UpdateMap: cell (0, -1) is outside the 8 x 8 grid",
                          "MapTool.FindPath: (-1, 0) to (3, 3) leaves the 8 x 8 grid",
                          "MapTool.FindFastPath: (0, 0) to (3, 8) leaves the 8 x 8 grid"));
  EXPECT_THAT(capture.Texts(LogLevel::Error),
              ElementsAre("MapTool.Init: map size 0 x 8 is outside 1 to 4096",
                          "MapTool.Init: map size 8 x 5000 is outside 1 to 4096"));
  EXPECT_EQ(tool->FindFastPath(0, 0, 7, 7), "|0_0|7_7");
}

TEST_F(MapToolTest, HooksRunBeforeTheFirstFrameAndOncePerFrame) {
  std::vector<std::string> journal;
  // The hooks are registered through static calls and refer to the local journal, so both are
  // removed before the test returns.
  const MapTool::HookId start = MapTool::AddStartHook([&] { journal.push_back("start"); });
  const MapTool::HookId frame = MapTool::AddFrameHook([&] { journal.push_back("frame"); });
  EXPECT_THAT(journal, IsEmpty());
  // The first step runs start and then frame, the second runs frame alone; the third comes after
  // the frame hook is gone and adds nothing.
  engine.Step();
  engine.Step();
  MapTool::RemoveHook(frame);
  engine.Step();
  MapTool::RemoveHook(start);
  EXPECT_THAT(journal, ElementsAre("start", "frame", "frame"));
}

TEST_F(MapToolTest, SceneDataCreatesItByName) {
  gameplay::RegisterPathfindingComponents();
  gameplay::RegisterPathfindingComponents();  // harmless twice
  engine::GameObject* other = engine::GameObject::Create("other map");
  engine::Component* created = other->AddComponent("MapTool");
  ASSERT_NE(dynamic_cast<MapTool*>(created), nullptr);
  EXPECT_EQ(other->GetComponent("MapTool"), created);
}

}  // namespace
}  // namespace pathfindingtest

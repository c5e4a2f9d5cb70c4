// MapTool as scripts see it: a main script finds the map's object, builds the grid and asks for paths;
// wrong arguments are Lua errors that leave the map as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/pathfinding/map_tool.h"
#include "gameplay/pathfinding/register.h"
#include "lua/host_fixture.h"

namespace pathfindingtest {
namespace {

using gameplay::MapTool;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// The map object "Map" with its MapTool and the origin "Map/Origin"; scripts find it by name.
class MapToolLuaTest : public lua::testing::HostTest {
 protected:
  // The map objects are built here, before a script runs, because the prelude looks up 'Map' and
  // its MapTool as soon as it loads. Origin is created with mapObject as its parent, which gives
  // it the path 'Map/Origin' that openMap searches for.
  MapToolLuaTest() {
    gameplay::RegisterPathfindingComponents();
    mapObject = engine::GameObject::Create("Map");
    origin = engine::GameObject::Create("Origin", mapObject);
    tool = mapObject->AddComponent<MapTool>();
  }

  // Runs `code` as the main script of a LuaInterface on "Main", after a prelude that opens a w × h map.
  void RunMain(const std::string& code) {
    // Prelude and test code run as one chunk, so the line numbers in error messages count the
    // prelude's lines too.
    Add<lua::LuaInterface>("Main", kPrelude + code, {}, nullptr, "main.lua.txt");
  }

  // openMap loops over the grid sizes rather than w and h, so the padding is opened as well:
  // openMap(100, 30) opens all 128 × 128 cells. Lua's for includes its upper bound, hence the - 1.
  static inline const std::string kPrelude = R"(
    map = GameObject.Find('Map'):GetComponent('MapTool')
    function openMap(w, h)
      map:Init(GameObject.Find('Map/Origin'), w, h)
      for x = 0, map.gridSizeXNum - 1 do
        for y = 0, map.gridSizeYNum - 1 do map:UpdateMap(x, y, 1) end
      end
    end
  )";

  engine::GameObject* mapObject = nullptr;
  engine::GameObject* origin = nullptr;
  MapTool* tool = nullptr;
};

TEST_F(MapToolLuaTest, AScriptBuildsTheMapAndReadsBothPathTexts) {
  // The first note runs before Init, so the grid size is still 0. The corner (127, 127) lies
  // outside 100 × 30 but inside the 128-cell grid, and a path reaches it only because openMap
  // opened the padding.
  RunMain(R"(
    note(map.typeName, map.gridSizeXNum)
    openMap(100, 30)
    note(map.width, map.heigth, map.gridSizeXNum, map.gridSizeYNum, map.itemInitObj.name)
    note('plain', map:FindPath(1, 1, 4, 1))
    note('fast', map:FindFastPath(1, 1, 4, 1))
    note('corner', map:FindFastPath(0, 0, 127, 127))
    map:UpdateMap(4, 1, 0)
    note('blocked end', map:FindPath(1, 1, 4, 1) == '', map:FindFastPath(1, 1, 4, 1) == '')
    map:UpdateMap(4, 1, 7)  -- any value but 0 opens the cell
    note('reopened', map:FindPath(1, 1, 4, 1))
    note('same cell', map:FindPath(5, 7, 5, 7), map:FindFastPath(5, 7, 5, 7))
  )");
  EXPECT_THAT(Errors(), IsEmpty());
  // Each note call gives one entry with its values joined by spaces, and ElementsAre also fixes
  // their order.
  EXPECT_THAT(Journal(), ElementsAre("MapTool 0", "100 30 128 128 Origin", "plain |1_1|2_1|3_1|4_1",
                                     "fast |1_1|4_1", "corner |0_0|127_127", "blocked end true true",
                                     "reopened |1_1|2_1|3_1|4_1", "same cell |5_7 |5_7"));
  // The script worked on the component itself, not on a copy.
  EXPECT_EQ(tool->itemInitObj.Get(), origin);
  EXPECT_EQ(tool->gridSizeXNum(), 128);
  // The script closed this cell and then reopened it with 7; the grid stores 1.
  EXPECT_EQ(tool->fixedObstruction()(4, 1), 1);
  EXPECT_EQ(tool->FindFastPath(1, 1, 4, 1), "|1_1|4_1");
}

TEST_F(MapToolLuaTest, TheSizesAndTheOriginAreReadOnlyForScripts) {
  // Each assignment sits in its own pcall, so a refused write doesn't end the loop or reach
  // Errors(). The value 64 differs from the 8 in use, so a size that did change would show in the
  // last note.
  RunMain(R"(
    openMap(8, 8)
    for _, name in ipairs({'gridSizeXNum', 'width', 'heigth', 'itemInitObj'}) do
      local ok = pcall(function() map[name] = 64 end)
      note(name, ok)
    end
    note(map.gridSizeXNum, map.width)
  )");
  EXPECT_THAT(Errors(), IsEmpty());
  EXPECT_THAT(Journal(),
              ElementsAre("gridSizeXNum false", "width false", "heigth false", "itemInitObj false", "8 8"));
}

TEST_F(MapToolLuaTest, WrongArgumentsAreLuaErrorsAndChangeNothing) {
  struct Case {
    const char* call;
    const char* message;
  };
  // Argument numbers leave out self, so #1 is the first value after the colon call's map. The last
  // case uses a dot, which makes the number 1 the self. 2^40 is a whole number but too large for a
  // 32-bit cell index, so its message differs from that of 1.5.
  const std::vector<Case> cases = {
      {"map:FindPath('a', 1, 4, 1)", "bad argument #1 to 'FindPath' (number expected, got string)"},
      {"map:FindFastPath(1, 1, 4)", "bad argument #4 to 'FindFastPath' (number expected, got no value)"},
      {"map:FindPath(1, 1, {}, 1)", "bad argument #3 to 'FindPath' (number expected, got table)"},
      {"map:UpdateMap(1.5, 1, 0)", "bad argument #1 to 'UpdateMap' (number has no integer representation)"},
      {"map:UpdateMap(1, 2^40, 0)", "bad argument #2 to 'UpdateMap' (number out of range)"},
      {"map:Init(42, 8, 8)", "bad argument #1 to 'Init' (GameObject expected, got number)"},
      {"map:Init(map, 8, 8)", "bad argument #1 to 'Init' (GameObject expected, got MapTool)"},
      {"map.FindPath(1, 1, 4, 1)", "calling 'FindPath' on bad self (MapTool expected, got number)"},
  };
  // The message without its "main.lua.txt:LINE: " position.
  std::string code = R"(openMap(8, 8)
    function failure(f)
      local ok, message = pcall(f)
      return ok and 'no error' or (message:gsub('^main%.lua%.txt:%d+: ', ''))
    end
  )";
  // Each case becomes one script line, with the call inside a function so that failure can run it
  // under pcall. The journal therefore follows the order of the table.
  for (const Case& c : cases)
    code += std::string("note(failure(function() return ") + c.call + " end))\n";
  // Init leaves every cell blocked, so this path would be empty if one of the bad Init calls had
  // rebuilt the grid.
  code += "note(map:FindPath(1, 1, 4, 1))\n";
  RunMain(code);
  EXPECT_THAT(Errors(), IsEmpty());
  std::vector<std::string> expected;
  for (const Case& c : cases)
    expected.push_back(c.message);
  expected.push_back("|1_1|2_1|3_1|4_1");  // no bad call closed a cell or rebuilt the grid
  EXPECT_THAT(Journal(), testing::ContainerEq(expected));
  EXPECT_EQ(tool->gridSizeXNum(), 8);
}

TEST_F(MapToolLuaTest, AnUncaughtWrongCallEndsOnlyThatStep) {
  // The counter goes up before the bad call, so the first update raises before its note and the
  // second one writes "2".
  RunMain(R"(
    openMap(8, 8)
    frames = 0
    function update()
      frames = frames + 1
      if frames == 1 then map:FindFastPath(1, 1, 'east', 1) end
      note(frames, map:FindFastPath(1, 1, 4, 1))
    end
  )");
  engine_->Step();
  engine_->Step();
  // ASSERT stops the test here if the list is empty, since the next checks read element 0.
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_THAT(Errors()[0], StartsWith("main.lua.txt:"));
  EXPECT_THAT(Errors()[0], HasSubstr("bad argument #3 to 'FindFastPath' (number expected, got string)"));
  EXPECT_THAT(Journal(), ElementsAre("2 |1_1|4_1"));
}

TEST_F(MapToolLuaTest, AMapWhoseObjectWasDestroyedRaisesAClearError) {
  // map.FindPath is evaluated before pcall starts, so looking up the method on the destroyed
  // component has to succeed; the error comes from the call itself.
  RunMain(R"(
    openMap(8, 8)
    GameObject.Destroy(GameObject.Find('Map'))
    function update()
      local ok, message = pcall(map.FindPath, map, 1, 1, 4, 1)
      note(ok, message)
    end
  )");
  engine_->Step();  // the map goes at the end of this frame
  // Drops anything noted during the first step, leaving only the call made after the map is gone.
  ClearJournal();
  engine_->Step();
  EXPECT_THAT(Errors(), IsEmpty());
  EXPECT_THAT(Journal(), ElementsAre("false calling 'FindPath' on bad self (destroyed MapTool)"));
}

}  // namespace
}  // namespace pathfindingtest

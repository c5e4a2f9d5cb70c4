// Walks as scripts start and stop them on a map (walk_fixture.h): which cells report, in which frame,
// where the figure ends, and the exact arithmetic of a step.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gameplay/movement/walk_fixture.h"
#include "tween/tween.h"

namespace movementtest {
namespace {

using gameplay::StoryBoard;
using gameplay::Entity::LuaFighter;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Figures walk at 100 × size position units a second with the defaults: 25 units a frame at size 10.

TEST_F(WalkTest, OneCellIsWalkedToAndReportedTwiceInTheArrivalFrame) {
  LuaFighter* hero = AddFighter("Hero");
  Script("map:StartStoryBoard(mapObj, Hero, '|3_8', 1, 10)");
  // Cell (3, 8) lies at (20, 20); its target (205, 205) is 289.9 units away: frame 12.
  EXPECT_THAT(Frames(20), ElementsAre("12: moving 3_8", "12: moveCompleted 3_8"));
  EXPECT_EQ(hero->cx, 205);
  EXPECT_EQ(hero->cy, 205);
  EXPECT_EQ(hero->GetGameObject()->GetTransform().LocalPosition(), glm::vec3(20.5f, 20.5f, 3));
  EXPECT_EQ(hero->pathStr, "3_8");
  EXPECT_FALSE(StoryBoard::ContainStoryBoard("Hero"));
  EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(WalkTest, AWalkStartedInTheFrameItsMapIsPlacedKeepsItsPace) {
  // As at the start of a run: no map has had its first frame, so the movement clock is not set yet.
  // The wall clock keeps pace with the counter, as a real one does, so the map's own Init on its first
  // frame re-bases the clock without a jump.
  const auto engineMs = [this] { return std::llround(engine_->Time() * 1000); };
  gameplay::MyDateTime::SetClocks(
      {[engineMs] { return static_cast<std::int32_t>(engineMs()); },
       [engineMs] { return gameplay::MyDateTime::Before1970Ticks + engineMs() * 10000; }});
  engine::Destroy(mapObject);
  engine_->Step(kFrame);
  mapObject = engine::GameObject::Create("Map");
  origin = engine::GameObject::Create("Origin", mapObject);
  tool = mapObject->AddComponent<gameplay::MapTool>();
  tool->Init(origin, 10, 10);
  Script("map = GameObject.Find('Map'):GetComponent('MapTool'); mapObj = GameObject.Find('Map')");
  LuaFighter* hero = AddFighter("Hero");
  Script("map:StartStoryBoard(mapObj, Hero, '|3_8', 1, 10)");
  EXPECT_THAT(Frames(20), ElementsAre("12: moving 3_8", "12: moveCompleted 3_8"));
  EXPECT_EQ(hero->cx, 205);
  EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(WalkTest, NCellsSkipTheFirstAndCompleteInTheFrameOfTheLastMoving) {
  struct Case {
    std::string path;
    std::vector<std::string> lines;
  };
  // Along row 10 (y 0), targets at x = 105, 205, ...: the cell at x c is reached after
  // sqrt(c² + 25) units, in frame ceil(that / 25).
  const std::vector<Case> cases = {
      {"|1_10|2_10", {"5: moving 2_10", "5: moveCompleted 2_10"}},
      {"|1_10|2_10|3_10", {"5: moving 2_10", "9: moving 3_10", "9: moveCompleted 3_10"}},
      {"|1_10|2_10|3_10|4_10|5_10",
       {"5: moving 2_10", "9: moving 3_10", "13: moving 4_10", "17: moving 5_10", "17: moveCompleted 5_10"}},
  };
  for (const Case& c : cases) {
    LuaFighter* hero = AddFighter("Hero");
    Script("map:StartStoryBoard(mapObj, Hero, '" + c.path + "', 1, 10)");
    EXPECT_EQ(Frames(30), c.lines) << c.path;
    engine::Destroy(hero->GetGameObject());
    engine_->Step(kFrame);
  }
  EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(WalkTest, ALongPausePassesSeveralPointsInOrderWithinOneFrame) {
  LuaFighter* hero = AddFighter("Hero");
  Script("map:StartStoryBoard(mapObj, Hero, '|1_10|2_10|3_10|4_10|5_10', 1, 10)");
  // 300 units in the first frame pass the targets at x 105 and 205 and stop short of 305.
  EXPECT_THAT(Frames(1, 0.3), ElementsAre("1: moving 2_10", "1: moving 3_10"));
  EXPECT_GT(hero->cx, 205);
  EXPECT_LT(hero->cx, 305);
  EXPECT_THAT(Frames(1, 2.0), ElementsAre("1: moving 4_10", "1: moving 5_10", "1: moveCompleted 5_10"));
  EXPECT_EQ(hero->cx, 405);
  EXPECT_EQ(hero->cy, 5);
}

TEST_F(WalkTest, AStoppedWalkStaysWhereItIsAndNeverReports) {
  LuaFighter* hero = AddFighter("Hero");
  Script("map:StartStoryBoard(mapObj, Hero, '|1_10|2_10|3_10', 1, 10)");
  EXPECT_THAT(Frames(6), ElementsAre("5: moving 2_10"));
  const glm::vec3 stoppedAt = hero->GetGameObject()->GetTransform().LocalPosition();
  Script("map:StopMoving(Hero)");
  EXPECT_FALSE(StoryBoard::ContainStoryBoard("Hero"));
  EXPECT_THAT(Frames(40), IsEmpty());
  EXPECT_EQ(hero->GetGameObject()->GetTransform().LocalPosition(), stoppedAt);
  // Stopping again, or a figure that does not walk, is harmless.
  Script("map:StopMoving(Hero)");
  EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(WalkTest, ARestartedWalkReplacesTheOldOneAndStartsWhereTheFigureIs) {
  LuaFighter* hero = AddFighter("Hero");
  Script("map:StartStoryBoard(mapObj, Hero, '|1_10|2_10|3_10', 1, 10)");
  EXPECT_THAT(Frames(6), ElementsAre("5: moving 2_10"));
  const glm::vec3 at = hero->GetGameObject()->GetTransform().LocalPosition();
  Script("map:StartStoryBoard(mapObj, Hero, '|9_9|5_9', 1, 10)");
  EXPECT_EQ(StoryBoard::Count(), 1u);
  // The first step heads from the figure's position (its local position × size) to (405, 105).
  const double x0 = at.x * 10.0f, y0 = at.y * 10.0f;
  const double a = std::atan2(105 - y0, 405 - x0);
  const double distance = 25 / 1000.0 * 50.0 * 20.0;
  EXPECT_THAT(Frames(1), IsEmpty());
  EXPECT_EQ(hero->cx, x0 + distance * std::cos(a));
  EXPECT_EQ(hero->cy, y0 + distance * std::sin(a));
  // The old walk's 3_10 is never reported; the new one's single remaining cell is.
  const std::vector<std::string> lines = Frames(40);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], HasSubstr(": moving 5_9"));
  EXPECT_THAT(lines[1], HasSubstr(": moveCompleted 5_9"));
}

TEST_F(WalkTest, AnEmptyPathStaysRegisteredAndNeverReports) {
  LuaFighter* hero = AddFighter("Hero", kNotingFighter, 2, 3);
  Script("map:StartStoryBoard(mapObj, Hero, '', 1, 10)");
  EXPECT_THAT(Frames(100), IsEmpty());
  EXPECT_TRUE(StoryBoard::ContainStoryBoard("Hero"));
  EXPECT_EQ(hero->size, 10);
  EXPECT_EQ(hero->GetGameObject()->GetTransform().LocalPosition(), glm::vec3(2, 3, 3));
  Script("map:StopMoving(Hero)");
  EXPECT_FALSE(StoryBoard::ContainStoryBoard("Hero"));
}

TEST_F(WalkTest, TheFigureKeepsTheSizeOfItsFirstWalk) {
  LuaFighter* hero = AddFighter("Hero", kNotingFighter + "function start() note('size', self.Size) end");
  Script("map:StartStoryBoard(mapObj, Hero, '|1_10|2_10', 1, 10)");
  EXPECT_THAT(Frames(10), ElementsAre("1: size 10", "5: moving 2_10", "5: moveCompleted 2_10"));
  // At size 20 the cell (3, 10) is (40, 0), its target (810, 10); positions still divide by 10.
  Script(
      "map:StartStoryBoard(mapObj, Hero, '|1_10|3_10', 1, 20); note('size', "
      "Hero:GetComponent('LuaFighter').Size)");
  EXPECT_THAT(Journal(), ElementsAre("size 10"));
  Script("Hero:GetComponent('LuaFighter').Size = 30");
  EXPECT_EQ(hero->size, 10);
  const std::vector<std::string> lines = Frames(40);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[1], HasSubstr("moveCompleted 3_10"));
  EXPECT_EQ(hero->cx, 810);
  EXPECT_EQ(hero->GetGameObject()->GetTransform().LocalPosition(), glm::vec3(81, 1, 3));
}

TEST_F(WalkTest, OneStepFollowsTheArithmeticExactly) {
  struct Case {
    float speed;
  };
  for (const Case c : {Case{1.0f}, Case{2.0f}, Case{0.5f}}) {
    LuaFighter* hero = AddFighter("Hero", kNotingFighter, 1.25f, 0.5f);
    // The first size turns the local position into whole position units.
    Script("map:StartStoryBoard(mapObj, Hero, '|2_10|4_9', " + std::to_string(c.speed) + ", 10)");
    EXPECT_EQ(hero->cx, 12);
    EXPECT_EQ(hero->cy, 5);
    // From (12.5, 5) toward the target of (30, 10), (305, 105), by 25 units times the speed.
    const double dx = 305 - 12.5, dy = 105 - 5.0;
    const double a = std::atan2(dy, dx);
    const double step = std::min(std::sqrt(dx * dx + dy * dy), 25 / 1000.0 * 50.0 * 20.0) * c.speed;
    EXPECT_THAT(Frames(1), IsEmpty());
    EXPECT_EQ(hero->cx, 12.5 + step * std::cos(a)) << c.speed;
    EXPECT_EQ(hero->cy, 5.0 + step * std::sin(a)) << c.speed;
    const glm::vec3 local = hero->GetGameObject()->GetTransform().LocalPosition();
    EXPECT_EQ(local.x, static_cast<float>(hero->cx) / 10.0f);
    EXPECT_EQ(local.y, static_cast<float>(hero->cy) / 10.0f);
    EXPECT_EQ(local.z, 3);
    // The distance still to go is measured from the last shown point.
    auto board = StoryBoard::Find("Hero");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->lastTargetX, hero->cx);
    EXPECT_EQ(board->movingSpeedPerSec, 50);
    engine::Destroy(hero->GetGameObject());
    engine_->Step(kFrame);
    StoryBoard::RemoveAll();
  }
}

TEST_F(WalkTest, AClockThatStepsBackMakesTheWalkWait) {
  LuaFighter* hero = AddFighter("Hero");
  Script("map:StartStoryBoard(mapObj, Hero, '|1_10|2_10|3_10', 1, 10)");
  Frames(2);
  const double cx = hero->cx, cy = hero->cy;
  counterShift = -1000;
  Frames(40);  // the clock is back at the last step's time only now
  EXPECT_EQ(hero->cx, cx);
  EXPECT_EQ(hero->cy, cy);
  Frames(1);
  EXPECT_NEAR(std::hypot(hero->cx - cx, hero->cy - cy), 25, 1e-9);
}

TEST_F(WalkTest, AFailingScriptEndsThePassAndTheRestStepNextFrame) {
  AddFighter("Faulty", "function moving(cell) error('no way to ' .. cell) end");
  LuaFighter* other = AddFighter("Other", kNotingFighter, 0, 1);
  Script("map:StartStoryBoard(mapObj, Faulty, '|1_10|2_10', 1, 10)");
  Script("map:StartStoryBoard(mapObj, Other, '|1_10|1_1', 1, 10)");
  Frames(4);
  const double before = other->cy;
  Frames(1);  // Faulty reaches its cell: its script fails before Other's turn
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_THAT(Errors()[0], HasSubstr("StoryBoard.RunStoryBoards: Faulty.lua.txt:1: no way to 2_10"));
  EXPECT_EQ(other->cy, before);
  const double x = other->cx;
  Frames(1);  // Other takes both frames' step
  EXPECT_NEAR(std::hypot(other->cx - x, other->cy - before), 50, 1e-9);
}

TEST_F(WalkTest, AWalkStartedByMoveCompletedTakesItsFirstStepNextFrame) {
  LuaFighter* hero = AddFighter("Hero", R"(
    function moving(cell) note('moving', cell) end
    function moveCompleted(cell)
      note('moveCompleted', cell)
      if cell == '2_10' then map:StartStoryBoard(mapObj, Hero, '|2_10|2_9', 1, 10) end
    end)");
  Script("map:StartStoryBoard(mapObj, Hero, '|1_10|2_10', 1, 10)");
  EXPECT_THAT(Frames(5), ElementsAre("5: moving 2_10", "5: moveCompleted 2_10"));
  EXPECT_TRUE(StoryBoard::ContainStoryBoard("Hero"));
  EXPECT_EQ(hero->cx, 105);
  EXPECT_EQ(hero->cy, 5);
  Frames(1);
  EXPECT_EQ(hero->cx, 105);
  EXPECT_NEAR(hero->cy, 30, 1e-9);
  EXPECT_THAT(Frames(10), ElementsAre("4: moving 2_9", "4: moveCompleted 2_9"));
}

TEST_F(WalkTest, RefusedWalksSayWhyAndStartNothing) {
  AddFighter("Hero");
  engine::GameObject::Create("Plain");
  Script("map:StartStoryBoard(mapObj, GameObject.Find('Plain'), '|1_1', 1, 10)");
  Script("map:StartStoryBoard(mapObj, Hero, '|1_1|x_2', 1, 10)");
  Script("map:StopMoving(GameObject.Find('Plain'))");
  EXPECT_THAT(capture_.Texts(engine::LogLevel::Warning),
              ElementsAre("MapTool.StartStoryBoard: the object has no LuaFighter",
                          "MapTool.StartStoryBoard: '|1_1|x_2' is not a path text",
                          "MapTool.StopMoving: the object has no LuaFighter"));
  EXPECT_EQ(StoryBoard::Count(), 0u);
}

// RemovePaths cuts the path at the point before the next one; the walk then ends on the last point
// left and reports it (the index then lies past the points left).
TEST_F(WalkTest, AfterRemovePathsTheWalkEndsOnTheLastPointLeftAndReportsIt) {
  LuaFighter* hero = AddFighter("Hero");
  Script("map:StartStoryBoard(mapObj, Hero, '|1_10|2_10|3_10|4_10|5_10', 1, 10)");
  EXPECT_THAT(Frames(10), ElementsAre("5: moving 2_10", "9: moving 3_10"));
  auto board = StoryBoard::Find("Hero");
  ASSERT_TRUE(board);
  ASSERT_EQ(board->pathIndex, 2);
  board->RemovePaths();
  EXPECT_EQ(board->path.size(), 1u);
  EXPECT_THAT(board->pathStrArray, ElementsAre("2_10"));
  EXPECT_THAT(Frames(1), ElementsAre("1: moveCompleted 2_10"));
  EXPECT_EQ(hero->cx, 105);
  // An index outside the path changes nothing.
  board->pathIndex = 5;
  board->RemovePaths();
  EXPECT_EQ(board->path.size(), 1u);
}

TEST_F(WalkTest, TheViewSlidesTheLayerUnderTheMarkerInHalfASecond) {
  marker->GetTransform().SetLocalPosition({100, 50, 0});
  layer->GetTransform().SetLocalPosition({0, 0, 7});
  LuaFighter* hero = AddFighter("Hero", "", 10, 20);
  const std::size_t before = tween::ActiveCount();
  Script("Hero:GetComponent('LuaFighter'):RefreshPosition(30, 40)");
  EXPECT_EQ(hero->GetGameObject()->GetTransform().LocalPosition(), glm::vec3(30, 40, 3));
  EXPECT_EQ(hero->cx, 0);
  EXPECT_EQ(tween::ActiveCount(), before + 1);
  Frames(10);
  EXPECT_NE(layer->GetTransform().Position(), glm::vec3(70, 10, 7));
  Frames(11);
  EXPECT_EQ(layer->GetTransform().Position(), glm::vec3(70, 10, 7));
  // Each call starts its own tween.
  Script("local f = Hero:GetComponent('LuaFighter'); f:UpdateView(); f:UpdateView()");
  EXPECT_EQ(tween::ActiveCount(), before + 2);
}

TEST_F(WalkTest, AFigureWithoutAMapLayerWalksWithoutMovingTheView) {
  LuaFighter* loner = AddFighter("Loner", kNotingFighter, 0, 0, screen);  // its grandparent is none
  const std::size_t before = tween::ActiveCount();
  Script("map:StartStoryBoard(mapObj, Loner, '|1_10|2_10', 1, 10)");
  EXPECT_THAT(Frames(5), ElementsAre("5: moving 2_10", "5: moveCompleted 2_10"));
  EXPECT_EQ(loner->cx, 105);
  EXPECT_EQ(tween::ActiveCount(), before);
  EXPECT_THAT(
      capture_.Texts(engine::LogLevel::Info),
      testing::Contains("LuaFighter on 'Screen/Loner': no map layer with a TargetPos marker; the view does "
                        "not follow it"));
  EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(WalkTest, TheScriptSeesItsInjectionsAndItsLifecycle) {
  auto* fighter = Add<LuaFighter>(
      "Figure", R"(
        note('awake', self.name, target.name, greeting)
        function awake() note('awake()', self.MoveSpeed) end
        function start() note('start') end
        function update() updates = (updates or 0) + 1 end
        function lateUpdate() lates = (lates or 0) + 1 end
        function fixedUpdate() fixed = true end
        function ondestroy() note('ondestroy', updates, lates) end)",
      [this](LuaFighter& f) {
        f.injections = {{"target", marker}, {"greeting", layer}};
        f.stringInjections = {{"greeting", "hello"}};
      },
      layer, "figure.lua.txt");
  EXPECT_THAT(Journal(), ElementsAre("awake Figure TargetPos hello", "awake() 20.0"));
  EXPECT_THAT(Frames(3), ElementsAre("1: start"));
  EXPECT_EQ(fighter->scriptEnv.Get<int>("updates"), 3);
  EXPECT_EQ(fighter->scriptEnv.Get<int>("lates"), 3);
  EXPECT_EQ(LuaFighter::lastGCTime, 0.0f);
  Frames(40);  // past a second of engine time: the class ticks the environment
  EXPECT_GT(LuaFighter::lastGCTime, 1.0f);
  engine::Destroy(fighter->GetGameObject());
  engine_->Step(kFrame);
  EXPECT_THAT(Journal(), ElementsAre(testing::StartsWith("ondestroy 4")));
}

}  // namespace
}  // namespace movementtest

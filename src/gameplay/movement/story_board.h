#pragma once
// StoryBoard: one walk of a map entity along a path, at a steady speed on the movement clock
// (TimeManager::GetCorrectLocalTime, milliseconds), one step per frame.
//
// Every walk in progress is registered under its entity's scene-object name in one process-wide table,
// so that a new walk or a stop for the same entity replaces the old one. A walk leaves the table either
// by reaching its last point (then Completed is raised once, with the last point's cell text) or by
// being removed (StopMoving, a new walk, RemoveStoryBoard), which detaches its handlers first, so a
// stopped walk never reports. A walk with no points stays registered and never reports.
//
// Positions are the entity's position units (LuaFighter). The target of a path point (x, y) is
// (int(size·x + size·0.5), int(size·y + size·0.5)) in 32-bit floats; the distance still to go is
// measured from lastTargetX/Y while the shown position follows currentX/Y, which advance by the step
// times `speed`. One frame can pass several points: each reached point sends "moving" in order.
//
// Main thread only. RunStoryBoards works on a copy of the table's list, so walks that end, stop or start
// during a pass (a "moveCompleted" script may start the next walk) do not disturb it; a walk added during
// a pass takes its first step in the next frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "gameplay/pathfinding/drawing.h"

namespace gameplay {

namespace Entity {
class LuaFighter;
}

class StoryBoard {
 public:
  using StoryBoardCompleteEventHandler = std::function<void(StoryBoard& sender, const std::string& arg)>;

  // Raised once when the walk ends at its last point.
  std::vector<StoryBoardCompleteEventHandler> Completed;
  std::string name;
  double movingSpeedPerSec = 500;
  engine::Ref<Entity::LuaFighter> movingEntity;
  std::int32_t pathIndex = 0;
  double lastTargetX = 0;
  double lastTargetY = 0;
  double currentX = 0;
  double currentY = 0;
  std::vector<Drawing::ANode> path;
  std::int64_t lastRunTicks = 0;
  bool isCompleted = false;
  float speed = 1;
  float size = 0;
  std::vector<std::string> pathStrArray;

  explicit StoryBoard(std::string tmpName) : name(std::move(tmpName)) {}

  // Starts from the entity's local position (times tmpSize); movingSpeedPerSec = tmpSize × 5; the
  // entity's Size becomes tmpSize truncated (only its first size counts).
  void Start(Entity::LuaFighter& entity, std::vector<Drawing::ANode> tmpPath,
             std::vector<std::string> tmpPathStrArray, std::int64_t timeTick, std::int32_t tmpPathIndex,
             float tmpSpeed, float tmpSize);
  // lastRunTicks = the clock now, and the walk joins the table under its name. A name already there
  // is refused with an error line (StartStoryBoard removes the old walk first).
  static void Binding(const std::shared_ptr<StoryBoard>& board);
  // One step to `currentTicks`: nothing when completed or when the clock went back.
  void Run(std::int64_t currentTicks);
  // Whether the walk ended; moves the entity by `toMoveDist` position units along the path.
  bool stepMove(double toMoveDist);
  // Removes the points from max(pathIndex - 1, 0) on, when pathIndex lies inside the path. The walk
  // then ends at the last point left, and reports that point's text.
  void RemovePaths();
  // Removes this walk's name from the table.
  void Clear();
  void SetLastRunTicks(std::int64_t ticks) { lastRunTicks = ticks; }

  // The target of a point in position units.
  std::pair<std::int32_t, std::int32_t> TargetOf(const Drawing::ANode& point) const;

  // Every registered walk takes one step, in the order registered. An error (a failing "moving"
  // script, say) is logged and ends the pass; the walks not yet run take their step next frame.
  static void RunStoryBoards();
  static bool ContainStoryBoard(const std::string& name);
  // If a walk is registered under `name`: its handlers are detached, it is cleared and removed.
  static void RemoveStoryBoard(const std::string& name);
  static void RemoveStoryBoardImmediately(const std::string& name) { RemoveStoryBoard(name); }
  static std::shared_ptr<StoryBoard> Find(const std::string& name);
  static std::size_t Count();
  // Forgets every walk (tests and tools that start over).
  static void RemoveAll();
};

}  // namespace gameplay

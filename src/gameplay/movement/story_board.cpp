/*
 * Steps figures along their paths by elapsed clock time. Start fills a walk from the figure's
 * present place, and Binding enters it in a shared table that holds one walk per name.
 * RunStoryBoards then hands the current time to Run, which turns the time since its last step into
 * a distance for stepMove. That moves the figure and reports the cells it passes; once it returns
 * true, Run takes the walk out of the table and calls the Completed handlers. Scripts called on
 * the way can start or stop walks, so the table may change in the middle of a pass.
 */
#include "gameplay/movement/story_board.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_map>

#include "engine/log.h"
#include "engine/run_faults.h"
#include "gameplay/movement/lua_fighter.h"
#include "gameplay/util/my_date_time.h"
#include "gameplay/util/time_manager.h"

namespace gameplay {

namespace {

// storyBoardDict: the walks in the order registered, and their names.
struct Table {
  // The list shares ownership of the walks while byName holds bare pointers to them, so an entry
  // has to leave both together.
  std::vector<std::shared_ptr<StoryBoard>> list;
  std::unordered_map<std::string, StoryBoard*> byName;

  // `name` is a copy: it may be the member of the walk this removes.
  void Remove(std::string name) {
    auto found = byName.find(name);
    if (found == byName.end()) return;
    StoryBoard* board = found->second;
    byName.erase(found);
    std::erase_if(list, [board](const std::shared_ptr<StoryBoard>& b) { return b.get() == board; });
  }
};

Table& StoryBoardDict() {
  static Table table;
  return table;
}

}  // namespace

void StoryBoard::Start(Entity::LuaFighter& entity, std::vector<Drawing::ANode> tmpPath,
                       std::vector<std::string> tmpPathStrArray, std::int64_t timeTick,
                       std::int32_t tmpPathIndex, float tmpSpeed, float tmpSize) {
  movingEntity = &entity;
  lastRunTicks = timeTick;
  const glm::vec3 local = entity.GetGameObject()->GetTransform().LocalPosition();
  // Walk coordinates are position units, local position times size: local x 2.5 at size 32 starts
  // at 80.
  lastTargetX = currentX = local.x * tmpSize;
  lastTargetY = currentY = local.y * tmpSize;
  path = std::move(tmpPath);
  pathStrArray = std::move(tmpPathStrArray);
  pathIndex = tmpPathIndex;
  speed = tmpSpeed;
  size = tmpSize;
  movingSpeedPerSec = tmpSize * 5;
  isCompleted = false;
  entity.SetSize(static_cast<std::int32_t>(tmpSize));
}

void StoryBoard::Binding(const std::shared_ptr<StoryBoard>& board) {
  MyDateTime::InitIfNeeded();
  // Restarts the clock, so time spent between Start and Binding does not count as walking time.
  board->lastRunTicks = TimeManager::GetCorrectLocalTime();
  Table& table = StoryBoardDict();
  if (!table.byName.emplace(board->name, board.get()).second) {
    engine::log::Error("StoryBoard.Binding: '{}' is walking already; the new walk is not started",
                       board->name);
    return;
  }
  table.list.push_back(board);
}

// Adds half a unit to the point and truncates toward zero: at size 32, point (2, 3) gives (80,
// 112).
std::pair<std::int32_t, std::int32_t> StoryBoard::TargetOf(const Drawing::ANode& point) const {
  const float half = size * 0.5f;
  return {static_cast<std::int32_t>(size * static_cast<float>(point.x) + half),
          static_cast<std::int32_t>(size * static_cast<float>(point.y) + half)};
}

void StoryBoard::Run(std::int64_t currentTicks) {
  // A clock that has gone back is ignored and lastRunTicks stays, so the walk waits until time
  // catches up.
  if (isCompleted || currentTicks < lastRunTicks) return;
  const auto elapsed = static_cast<std::int32_t>(currentTicks - lastRunTicks);
  lastRunTicks = currentTicks;
  Entity::LuaFighter* entity = movingEntity.Get();
  const double moveSpeed = entity ? entity->moveSpeed : 0;
  // Elapsed time is in milliseconds. At size 32 movingSpeedPerSec is 160, so 100 ms with moveSpeed
  // 20 give 0.1 * 160 * 20 = 320 position units, or 10 local units.
  const double distance = elapsed / 1000.0 * movingSpeedPerSec * moveSpeed;
  if (!stepMove(distance)) return;
  // Removed before the handlers run, so that a handler can bind a new walk under the same name.
  StoryBoardDict().Remove(name);
  isCompleted = true;
  if (Completed.empty()) return;
  // After RemovePaths the index can lie past the points left; the walk ended on the last of them.
  const std::size_t last = static_cast<std::size_t>(pathIndex - 1);
  const std::string arg = last < pathStrArray.size() ? pathStrArray[last]
                          : pathStrArray.empty()     ? std::string()
                                                     : pathStrArray.back();
  // A copy, so a handler may change Completed without disturbing this loop.
  const auto handlers = Completed;
  for (const auto& handler : handlers)
    handler(*this, arg);
}

// Spends the distance along the path and returns true once the walk is over. False means it goes
// on later, or that there is no figure or no point to move to.
bool StoryBoard::stepMove(double toMoveDist) {
  // A loop rather than the recursion of one call per reached point: a long pause over a long path
  // passes every point in this frame without growing the stack.
  for (;;) {
    Entity::LuaFighter* entity = movingEntity.Get();
    if (!entity || path.empty()) return false;
    // An index past the end, as RemovePaths can leave it, ends the walk on the last remaining
    // point.
    if (pathIndex < 0 || static_cast<std::size_t>(pathIndex) >= path.size()) {
      const auto [tx, ty] = TargetOf(path.back());
      entity->UpdatePosition(tx, ty);
      return true;
    }
    const auto [tx, ty] = TargetOf(path[static_cast<std::size_t>(pathIndex)]);
    const double dx = tx - lastTargetX;
    const double dy = ty - lastTargetY;
    const double dist = std::sqrt(dx * dx + dy * dy);
    const double step = std::min(dist, toMoveDist) * speed;
    const double a = std::atan2(dy, dx);
    currentX += step * std::cos(a);
    currentY += step * std::sin(a);
    // A distance that is used up exactly on the point also stops here; the cell is then reported
    // in a later step.
    if (dist >= toMoveDist) {
      entity->UpdatePosition(currentX, currentY);
      lastTargetX = currentX;
      lastTargetY = currentY;
      return false;
    }
    const auto i = static_cast<std::size_t>(pathIndex);
    // Advanced before the script is called, so code that looks at the walk from there finds this
    // point already passed. The size test below comes after the call because the path may have
    // been shortened in it.
    pathIndex = pathIndex + 1;
    entity->UpdatePathPoint(i < pathStrArray.size() ? pathStrArray[i] : std::string());
    if (static_cast<std::size_t>(pathIndex) < path.size()) {
      lastTargetX = tx;
      lastTargetY = ty;
      // The rest carries over to the next point: with 100 to spend and a point 32 away, 68 remain.
      toMoveDist -= dist;
      continue;
    }
    // The "moving" script may have removed the entity.
    if (Entity::LuaFighter* still = movingEntity.Get()) still->UpdatePosition(tx, ty);
    return true;
  }
}

void StoryBoard::RemovePaths() {
  if (pathIndex < 0 || static_cast<std::size_t>(pathIndex) >= path.size()) return;
  // With 5 points and index 3, points 0 and 1 stay. The texts are cut along with the points so
  // that both keep the same index.
  const auto from = static_cast<std::size_t>(std::max(pathIndex - 1, 0));
  while (path.size() > from) {
    path.pop_back();
    if (pathStrArray.size() > path.size()) pathStrArray.resize(path.size());
  }
}

void StoryBoard::Clear() {
  if (!name.empty()) StoryBoardDict().Remove(name);
}

void StoryBoard::RunStoryBoards() {
  const std::int64_t now = TimeManager::GetCorrectLocalTime();
  // A copy of the list, because Run removes finished walks and scripts may bind new ones. It also
  // keeps each walk alive until the pass ends.
  const std::vector<std::shared_ptr<StoryBoard>> boards = StoryBoardDict().list;
  try {
    for (const auto& board : boards)
      board->Run(now);
  } catch (const std::exception& error) {
    // An exception ends this pass. Walks not yet reached keep their old lastRunTicks, so their
    // next step covers the missed time.
    engine::ReportFault(engine::FaultKind::Error, engine::LogLevel::Error, "StoryBoard.RunStoryBoards: {}",
                        error.what());
  }
}

bool StoryBoard::ContainStoryBoard(const std::string& name) {
  return StoryBoardDict().byName.count(name) != 0;
}

void StoryBoard::RemoveStoryBoard(const std::string& name) {
  Table& table = StoryBoardDict();
  auto found = table.byName.find(name);
  if (found == table.byName.end()) return;
  const std::shared_ptr<StoryBoard> board = Find(name);  // alive until it is out of the table
  // Without handlers, the stopped walk has nobody to report its end to.
  board->Completed.clear();
  board->Clear();
}

std::shared_ptr<StoryBoard> StoryBoard::Find(const std::string& name) {
  Table& table = StoryBoardDict();
  auto found = table.byName.find(name);
  if (found == table.byName.end()) return nullptr;
  // byName has only the bare pointer, so the list is searched for the shared pointer that owns the
  // walk.
  for (const auto& board : table.list)
    if (board.get() == found->second) return board;
  return nullptr;
}

std::size_t StoryBoard::Count() {
  return StoryBoardDict().list.size();
}

void StoryBoard::RemoveAll() {
  // Drops the walks without calling their Completed handlers.
  StoryBoardDict() = Table{};
}

}  // namespace gameplay

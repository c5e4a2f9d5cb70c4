/*
 * Turns a script's path text into a walk for a figure and hooks the walks into the map's frame.
 * StartStoryBoard checks the figure, the map's origin and the cell texts before it touches a walk
 * in progress, then builds a StoryBoard, starts it and binds it under the figure's name.
 * StopMoving finds the walk by that same name.
 */
#include "gameplay/movement/map_walks.h"

#include <charconv>
#include <memory>

#include "engine/log.h"
#include "gameplay/movement/cell_placement.h"
#include "gameplay/movement/lua_fighter.h"
#include "gameplay/movement/story_board.h"
#include "gameplay/util/my_date_time.h"
#include "gameplay/util/time_manager.h"
#include "net/u3d_util.h"

namespace gameplay {

namespace {

// The whole text must be a number that fits: "12" and "-3" pass, while "", "12a" and "+3" fail.
bool ParseInt(std::string_view text, int32_t& value) {
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && !text.empty();
}

Entity::LuaFighter* FighterOn(engine::GameObject* fighterObj, const char* operation) {
  Entity::LuaFighter* fighter = fighterObj ? fighterObj->GetComponent<Entity::LuaFighter>() : nullptr;
  if (!fighter) engine::log::Warning("MapTool.{}: the object has no LuaFighter", operation);
  return fighter;
}

}  // namespace

std::optional<std::vector<Drawing::ANode>> CellPositions(const std::vector<std::string>& cells,
                                                         int32_t heigth, float size, float ox, float oy) {
  const CellPlacement placement{heigth, size, {ox, oy}};
  std::vector<Drawing::ANode> points;
  points.reserve(cells.size());
  for (const std::string& cell : cells) {
    const std::string_view text = cell;
    const std::size_t bar = text.find('_');
    int32_t a = 0, b = 0;
    if (bar == std::string_view::npos) return std::nullopt;
    const std::string_view second = text.substr(bar + 1);
    // Text after a second bar is ignored, so "3_5_7" reads as column 3, row 5. With heigth 10,
    // size 32 and the origin at 0, that cell gives the point (64, 160).
    if (!ParseInt(text.substr(0, bar), a) || !ParseInt(second.substr(0, second.find('_')), b))
      return std::nullopt;
    points.push_back(placement.PointOf(a, b));
  }
  return points;
}

void StartStoryBoard(MapTool& map, engine::GameObject* /*mapObj*/, engine::GameObject* fighterObj,
                     const std::string& pathStr, float speed, float size) {
  Entity::LuaFighter* entity = FighterOn(fighterObj, "StartStoryBoard");
  if (!entity) return;
  engine::GameObject* origin = map.itemInitObj.Get();
  if (!origin) {
    engine::log::Warning("MapTool.StartStoryBoard: the map has no origin (Init was not called)");
    return;
  }
  const std::int64_t timeTick = TimeManager::GetCorrectLocalTime();
  std::vector<std::string> texts = net::U3DUtil::TransStringToPathArr(pathStr);
  const glm::vec3 o = origin->GetTransform().LocalPosition();
  std::optional<std::vector<Drawing::ANode>> points = CellPositions(texts, map.heigth(), size, o.x, o.y);
  if (!points) {
    engine::log::Warning("MapTool.StartStoryBoard: '{}' is not a path text", pathStr);
    return;
  }
  const std::string name = fighterObj->Name();
  // The old walk leaves only after all checks have passed, so a refused request does not disturb
  // it. It must be gone before Binding, which rejects a name already in the table.
  StoryBoard::RemoveStoryBoardImmediately(name);
  auto board = std::make_shared<StoryBoard>(name);
  board->Completed.push_back(
      [fighter = engine::Ref<Entity::LuaFighter>(entity)](StoryBoard&, const std::string& arg) {
        if (Entity::LuaFighter* alive = fighter.Get()) alive->MoveCompleted(arg);
      });
  // Points and texts share one index, so the first entry leaves both lists. A single cell stays
  // and becomes the target.
  if (texts.size() >= 2) {
    texts.erase(texts.begin());
    points->erase(points->begin());
  }
  board->Start(*entity, std::move(*points), std::move(texts), timeTick, 0, speed, size);
  StoryBoard::Binding(board);
}

void StopMoving(engine::GameObject* fighterObj) {
  if (Entity::LuaFighter* entity = FighterOn(fighterObj, "StopMoving"))
    StoryBoard::RemoveStoryBoard(entity->GetGameObject()->Name());
}

void AddMapHooks() {
  // Guards against adding the hooks twice, which would run the walks twice per map frame.
  static bool added = false;
  if (added) return;
  added = true;
  MapTool::AddStartHook([] { MyDateTime::Init(); });
  MapTool::AddFrameHook([] { StoryBoard::RunStoryBoards(); });
}

}  // namespace gameplay

/*
 * Finds a path on a text map and replays it as a figure's walk on an engine stepped here, printing
 * the position and the script's events after each frame. Map, query, options and path are checked
 * first, so bad input returns 1 before an engine exists. The scene is then built, one step sets
 * the movement clock and the walk starts. From there each step moves the figure, whose Lua
 * functions append to the global walkEvents, which the loop prints and empties. The walk table and
 * the clocks are process-wide, so both are cleared again before the picture is drawn.
 */
#include "gameplay/movement/walk_tool.h"

#include <cmath>
#include <ostream>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/register.h"
#include "engine/text_asset.h"
#include "gameplay/movement/cell_placement.h"
#include "gameplay/movement/lua_fighter.h"
#include "gameplay/movement/map_walks.h"
#include "gameplay/movement/register.h"
#include "gameplay/movement/story_board.h"
#include "gameplay/pathfinding/path_tool.h"
#include "gameplay/util/my_date_time.h"
#include "script/lua_env.h"
#include "script/main_env.h"

namespace gameplay::walktool {

namespace {

// Collects what the figure's script hears, for the output.
constexpr const char* kFigureScript = R"(
  function moving(cell) walkEvents[#walkEvents + 1] = 'moving ' .. cell end
  function moveCompleted(cell) walkEvents[#walkEvents + 1] = 'moveCompleted ' .. cell end
)";

// One trail sample: the figure's local position, widened from the transform's floats.
struct Position {
  double x, y;
};

}  // namespace

int RunWalkTool(std::istream& mapIn, std::ostream& out, std::ostream& err, const WalkOptions& options) {
  std::vector<std::string> errors;
  const std::optional<pathtool::PathMap> map = pathtool::ReadMap(mapIn, options.mapName, errors);
  // Messages are printed whether or not a map came back; only a missing map ends the run.
  for (const std::string& e : errors)
    err << e << "\n";
  if (!map) return 1;
  std::string error;
  const std::optional<pathtool::PathQuery> query = pathtool::ParseQuery(options.query, error);
  if (!query) {
    err << "walk: " << error << "\n";
    return 1;
  }
  // The comparisons are negated so that NaN is refused too, as any comparison with it is false. An
  // infinite rate passes the test above 0 and would make dt 0, hence the separate check.
  if (!(options.size >= 1) || !(options.framesPerSecond > 0) || !std::isfinite(options.framesPerSecond)) {
    err << "walk: the size must be at least 1 and the frame rate above 0\n";
    return 1;
  }
  const MapGrid& grid = map->grid;
  if (!grid.Contains(query->startX, query->startY) || !grid.Contains(query->endX, query->endY)) {
    err << "walk: a cell lies outside the " << grid.gridSizeXNum << " x " << grid.gridSizeYNum << " grid\n";
    return 1;
  }
  const std::string pathText =
      query->kind == pathtool::QueryKind::Plain
          ? grid.FindPath(query->startX, query->startY, query->endX, query->endY)
          : grid.FindFastPath(query->startX, query->startY, query->endX, query->endY);
  out << "path " << pathText << "\n";
  if (pathText.empty()) {
    err << "walk: no path\n";
    return 1;
  }

  engine::RegisterComponents();
  RegisterMovementComponents();
  engine::Engine engine;
  // The clock reads the local engine by reference, so ResetClocks has to run before this function
  // returns. Rounding keeps a time a hair under a whole millisecond from losing it: 0.025 s reads
  // as 25.
  MyDateTime::SetClocks({[&engine] { return static_cast<std::int32_t>(std::llround(engine.Time() * 1000)); },
                         [] { return MyDateTime::Before1970Ticks; }});
  StoryBoard::RemoveAll();
  const script::LuaEnv& env = script::MainEnv::Get();
  // The table must exist before the first event, since the figure's functions take its length to
  // append.
  env.Run("walkEvents = {}", "walk");

  engine::GameObject* mapObject = engine::GameObject::Create("Map");
  engine::GameObject* origin = engine::GameObject::Create("Origin", mapObject);
  auto* mapTool = mapObject->AddComponent<MapTool>();
  mapTool->Init(origin, map->width, map->height);
  // The figure walks on a map layer under the view's marker, as on a map screen.
  engine::GameObject* screen = engine::GameObject::Create("Screen");
  engine::GameObject::Create("TargetPos", screen);
  engine::GameObject* layer = engine::GameObject::Create("Layer", screen);
  engine::GameObject* figure = engine::GameObject::Create("Figure", layer);
  // The figure stays inactive until its script, speed and position are set, so it does not become
  // active half configured.
  figure->SetActive(false);
  auto* fighter = figure->AddComponent<Entity::LuaFighter>();
  fighter->luaScript = engine::TextAsset::Create("figure.lua.txt", kFigureScript);
  fighter->moveSpeed = options.moveSpeed;
  const auto start = CellPositions({std::to_string(query->startX) + "_" + std::to_string(query->startY)},
                                   map->height, options.size, 0, 0);
  // Where a walk's target of that cell leaves a figure (StoryBoard::TargetOf, then UpdatePosition).
  const float half = options.size * 0.5f;
  // Repeats the float sum and the cut to an integer of a walk's target, then returns to local
  // units. With size 10, v = 25 gives 255 and so 25.5; with size 2.5, v = 3 gives 8.75, cut to 8,
  // and so 3.2.
  auto placed = [&](std::int32_t v) {
    return static_cast<float>(static_cast<std::int32_t>(options.size * static_cast<float>(v) + half)) /
           options.size;
  };
  figure->GetTransform().SetLocalPosition({placed(start->front().x), placed(start->front().y), 0});
  figure->SetActive(true);
  const double dt = 1.0 / options.framesPerSecond;
  engine.Step(dt);  // the map's first frame sets the movement clock

  StartStoryBoard(*mapTool, mapObject, figure, pathText, options.speed, options.size);
  std::vector<Position> trail;
  auto local = [&] {
    const glm::vec3 p = figure->GetTransform().LocalPosition();
    return Position{p.x, p.y};
  };
  // The start position goes in first, so the trail holds one entry more than the frames printed.
  trail.push_back(local());
  const double startTime = engine.Time();
  bool arrived = false;
  for (std::int32_t frame = 1; frame <= options.maxFrames && !arrived; frame++) {
    engine.Step(dt);
    const Position at = local();
    trail.push_back(at);
    out << "frame " << frame << " " << engine.Time() - startTime << " " << at.x << " " << at.y << "\n";
    // Fetched anew each frame, because the reset below puts a new table under the name. Lua lists
    // count from 1.
    script::Table events = env.Globals().Get<script::Table>("walkEvents");
    for (std::size_t i = 1; i <= events.Length(); i++) {
      const std::string line = events.Get<std::string>(i);
      out << line << "\n";
      // rfind from position 0 is a prefix test. The remaining events of the arriving frame are
      // still printed before the loop ends.
      arrived = arrived || line.rfind("moveCompleted ", 0) == 0;
    }
    env.Run("walkEvents = {}", "walk");
  }
  StoryBoard::RemoveAll();
  MyDateTime::ResetClocks();
  int code = 0;
  // Running out of frames sets the exit code but does not return, so the partial trail can still
  // be drawn.
  if (!arrived) {
    err << "walk: the figure did not arrive within " << options.maxFrames << " frames\n";
    code = 1;
  }

  if (!options.renderFile.empty()) {
    // Each position back to its cell by the walks' own rule, at the cell's middle where a walk's target
    // (half a unit inside the cell's corner) lies.
    const CellPlacement placement{map->height, options.size, {0.0f, 0.0f}};
    std::vector<glm::dvec2> cells;
    cells.reserve(trail.size());
    for (const Position& p : trail)
      cells.push_back(placement.CellOf(glm::dvec2{p.x, p.y} - 0.5) + 0.5);
    // This text stands when no writer was handed in; a writer that fails can replace it with its
    // own reason.
    error = "pictures cannot be drawn here";
    if (!options.writePicture ||
        !options.writePicture(options.renderFile, *map, pathtool::AnsweredPath{*query, pathText}, cells,
                              error)) {
      err << "walk: " << error << "\n";
      code = 1;
    }
  }
  return code;
}

}  // namespace gameplay::walktool

#pragma once
// MapTool: the component on a map's scene object that holds the walkability grid of the map and answers
// the scripts' path requests with path texts ("|" then column "_" row for every point, start first;
// the empty text for no path).
//
// Scripts reach Init, UpdateMap, FindPath and FindFastPath through the map's object
// (map:GetComponent('MapTool'); map_tool_lua.cpp exposes them). Starting and stopping the walk of a map
// entity (StartStoryBoard, StopMoving) and the storyboard clock belong to the movement module, which
// sits above this one and plugs into the hooks below.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "gameplay/pathfinding/map_grid.h"

namespace gameplay {

class MapTool : public engine::Component {
  ENGINE_COMPONENT(MapTool)

 public:
  // Keeps the map origin object and the map size, and builds a new, fully blocked grid whose side is
  // the power of two that holds both sizes (100 × 30 cells give 128). Sizes outside 1 to
  // MapGrid::kMaxSize are refused with an error line and change nothing.
  void Init(engine::GameObject* tmpItemInitObj, int32_t widthNum, int32_t heightNum);
  // The cell becomes passable when canPass is not 0, else blocked. A cell outside the grid is refused
  // with a warning line.
  void UpdateMap(int32_t x, int32_t y, int32_t canPass);
  // Every cell of a 4-connected path, unsmoothed.
  std::string FindPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const;
  // An 8-connected path reduced to its start, the turns that line of sight needs, and its end.
  std::string FindFastPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const;

  const AStar::ByteGrid& fixedObstruction() const { return map_.fixedObstruction; }
  int32_t gridSizeXNum() const { return map_.gridSizeXNum; }
  int32_t gridSizeYNum() const { return map_.gridSizeYNum; }
  int32_t width() const { return map_.width; }
  // The map height given to Init; movement turns cell rows into positions with it.
  int32_t heigth() const { return map_.heigth; }
  const MapGrid& Map() const { return map_; }

  // The object that marks the map origin; movement reads its local position.
  engine::Ref<engine::GameObject> itemInitObj;

  // Work of modules above this one that runs with every map: `onStart` before the map's first frame
  // (the time helpers' set-up), `onFrame` once per frame (the movement storyboards). Hooks run in the
  // order added; the returned id removes one. Main thread.
  using HookId = uint64_t;
  static HookId AddStartHook(std::function<void()> onStart);
  static HookId AddFrameHook(std::function<void()> onFrame);
  static void RemoveHook(HookId id);

  void Start() override;
  void Update() override;

 private:
  bool Requestable(const char* operation, int32_t startX, int32_t startY, int32_t endX, int32_t endY) const;

  MapGrid map_;
};

}  // namespace gameplay

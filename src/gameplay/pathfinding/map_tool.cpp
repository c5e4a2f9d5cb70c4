/*
 * Checks requests before they reach a map's walkability grid, and runs callbacks that other
 * modules register. A path request passes through Requestable, which logs and refuses what the
 * grid cannot answer, and then goes to the grid unchanged. The callbacks sit in one static list
 * shared by every MapTool object, so a hook added once runs for each instance that starts or
 * updates.
 */
#include "gameplay/pathfinding/map_tool.h"

#include <vector>

#include "engine/log.h"

namespace gameplay {

namespace {

struct Hook {
  MapTool::HookId id;
  bool onStart;
  std::function<void()> run;
};

// Built on first use, so another source file may add a hook while its own static objects are still
// being initialised.
std::vector<Hook>& Hooks() {
  static std::vector<Hook> hooks;
  return hooks;
}

MapTool::HookId AddHook(bool onStart, std::function<void()> run) {
  // Both kinds of hook draw from this one counter, so RemoveHook needs only the id. The first id
  // is 1.
  static MapTool::HookId lastId = 0;
  Hooks().push_back(Hook{++lastId, onStart, std::move(run)});
  return lastId;
}

// A copy, so that a hook may add or remove hooks.
void RunHooks(bool onStart) {
  // A hook removed during this pass still runs in it, and one added waits for the next pass.
  const std::vector<Hook> hooks = Hooks();
  for (const Hook& hook : hooks) {
    if (hook.onStart == onStart && hook.run) hook.run();
  }
}

}  // namespace

void MapTool::Init(engine::GameObject* tmpItemInitObj, int32_t widthNum, int32_t heightNum) {
  if (!map_.Init(widthNum, heightNum)) {
    engine::log::Error("MapTool.Init: map size {} x {} is outside 1 to {}", widthNum, heightNum,
                       MapGrid::kMaxSize);
    return;
  }
  // Set only once the grid has accepted the size, so a refused Init keeps the earlier origin.
  itemInitObj = tmpItemInitObj;
}

void MapTool::UpdateMap(int32_t x, int32_t y, int32_t canPass) {
  if (!map_.UpdateMap(x, y, canPass)) {
    engine::log::Warning("MapTool.UpdateMap: cell ({}, {}) is outside the {} x {} grid", x, y,
                         map_.gridSizeXNum, map_.gridSizeYNum);
  }
}

bool MapTool::Requestable(const char* operation, int32_t startX, int32_t startY, int32_t endX,
                          int32_t endY) const {
  if (!map_.Initialized()) {
    engine::log::Warning("MapTool.{}: no map yet (Init was not called)", operation);
    return false;
  }
  if (!map_.Contains(startX, startY) || !map_.Contains(endX, endY)) {
    engine::log::Warning("MapTool.{}: ({}, {}) to ({}, {}) leaves the {} x {} grid", operation, startX,
                         startY, endX, endY, map_.gridSizeXNum, map_.gridSizeYNum);
    return false;
  }
  return true;
}

std::string MapTool::FindPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const {
  if (!Requestable("FindPath", startX, startY, endX, endY)) return {};
  return map_.FindPath(startX, startY, endX, endY);
}

std::string MapTool::FindFastPath(int32_t startX, int32_t startY, int32_t endX, int32_t endY) const {
  if (!Requestable("FindFastPath", startX, startY, endX, endY)) return {};
  return map_.FindFastPath(startX, startY, endX, endY);
}

MapTool::HookId MapTool::AddStartHook(std::function<void()> onStart) {
  return AddHook(true, std::move(onStart));
}

MapTool::HookId MapTool::AddFrameHook(std::function<void()> onFrame) {
  return AddHook(false, std::move(onFrame));
}

void MapTool::RemoveHook(HookId id) {
  std::erase_if(Hooks(), [id](const Hook& hook) { return hook.id == id; });
}

void MapTool::Start() {
  RunHooks(true);
}

void MapTool::Update() {
  RunHooks(false);
}

}  // namespace gameplay

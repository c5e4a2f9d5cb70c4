/*
 * Registers MapTool with its itemInitObj field under that same name, then adds the script binding.
 */
#include "gameplay/pathfinding/register.h"

#include "engine/registry_builder.h"
#include "gameplay/pathfinding/map_tool.h"

namespace gameplay {

void RegisterPathfindingComponents() {
  engine::ComponentRegistry::Instance().Register<MapTool>().Field("itemInitObj", &MapTool::itemInitObj);
  BindMapTool();
}

}  // namespace gameplay

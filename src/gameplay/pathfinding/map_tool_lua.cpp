#include "gameplay/pathfinding/map_tool.h"
#include "gameplay/pathfinding/register.h"
#include "script/class.h"

namespace gameplay {

// MapTool lives on the map's scene object, so scripts reach it through that object
// (map:GetComponent('MapTool')) and call its members with ':'. The grid sizes and the origin are read
// only: the grid is rebuilt by Init alone, so a script cannot make the sizes disagree with the grid.
void BindMapTool() {
  script::Class<MapTool>("MapTool")
      .Method("Init", &MapTool::Init)
      .Method("UpdateMap", &MapTool::UpdateMap)
      .Method("FindPath", &MapTool::FindPath)
      .Method("FindFastPath", &MapTool::FindFastPath)
      .Property("gridSizeXNum", &MapTool::gridSizeXNum)
      .Property("gridSizeYNum", &MapTool::gridSizeYNum)
      .Property("width", &MapTool::width)
      .Property("heigth", &MapTool::heigth)
      .Property("itemInitObj", [](const MapTool& self) { return self.itemInitObj.Get(); });
}

}  // namespace gameplay

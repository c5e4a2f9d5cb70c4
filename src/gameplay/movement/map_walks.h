#pragma once
// The walk entry points scripts call on a map's MapTool (map:StartStoryBoard(...), map:StopMoving(...)),
// and the work this module adds to every map's frame.
//
// Cells of a path text are turned into positions on the map by the placement rule (cell_placement.h):
// column a, row b lie at (int((a - 1)·size + ox), int((heigth - b)·size + oy)) in 32-bit floats, (ox,
// oy) being the local position of the map's itemInitObj, so column 1 lies on the origin's x, row
// `heigth` on its y, and smaller rows lie higher.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"
#include "gameplay/pathfinding/drawing.h"
#include "gameplay/pathfinding/map_tool.h"

namespace gameplay {

// Starts a walk of the LuaFighter on fighterObj along pathStr, replacing its walk in progress (which
// then reports nothing). With two or more cells the first one, where the entity stands, is skipped.
// mapObj is not read. A fighterObj without a LuaFighter, a map without Init, or a cell text that is not
// "column_row" is refused with a warning line and starts nothing.
void StartStoryBoard(MapTool& map, engine::GameObject* mapObj, engine::GameObject* fighterObj,
                     const std::string& pathStr, float speed, float size);
// Stops the entity's walk where it is; no "moveCompleted" is sent.
void StopMoving(engine::GameObject* fighterObj);

// The positions of the cell texts (above); nothing when a text is not a cell.
std::optional<std::vector<Drawing::ANode>> CellPositions(const std::vector<std::string>& cells,
                                                         int32_t heigth, float size, float ox, float oy);

// Before every map's first frame the movement clock is set (MyDateTime.Init); every frame of every map
// runs the walks (StoryBoard.RunStoryBoards). Added once; later calls do nothing.
void AddMapHooks();

}  // namespace gameplay

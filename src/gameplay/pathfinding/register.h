#pragma once
// Registers MapTool in the engine's component registry, so that scene files and templates can put it on
// a map's scene object. The program calls it once at start, after the engine's registrations; calling it
// again is harmless.
//
// Exposing MapTool's Init, UpdateMap, FindPath and FindFastPath to scripts belongs beside it in a
// map_tool_lua.cpp on the Lua binding layer, called from here.

namespace gameplay {

void RegisterPathfindingComponents();

}  // namespace gameplay

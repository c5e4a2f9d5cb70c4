#pragma once
// Registers MapTool in the engine's component registry, so that scene files and templates can put it on
// a map's scene object, and exposes it to scripts (docs/scripting.md). The program calls it once at
// start, after the engine's registrations; calling it again is harmless.

namespace gameplay {

void RegisterPathfindingComponents();

// Init, UpdateMap, FindPath, FindFastPath and the map's sizes for scripts (map_tool_lua.cpp).
void BindMapTool();

}  // namespace gameplay

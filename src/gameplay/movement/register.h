#pragma once
// Registers LuaFighter in the engine's component registry, exposes it and the walk entry points of MapTool
// to scripts (docs/scripting.md), after the path finding and the script utilities (the movement clock,
// MyDateTime and TimeManager) it stands on, and adds the movement's work to every map's frame
// (map_walks.h). The program calls it once at start; calling it again is harmless.

namespace gameplay {

void RegisterMovementComponents();

// LuaFighter's members for scripts (lua_fighter_lua.cpp).
void BindLuaFighter();
// MapTool.StartStoryBoard and MapTool.StopMoving (map_walks_lua.cpp).
void BindMapWalks();

}  // namespace gameplay

#pragma once
// Registers LuaFighter in the engine's component registry, exposes it, the walk entry points of MapTool
// and the movement clock (MyDateTime, TimeManager) to scripts (docs/scripting.md), and adds the
// movement's work to every map's frame (map_walks.h). The program calls it once at start, after the
// path finding's registration (MapTool must be exposed first); calling it again is harmless.

namespace gameplay {

void RegisterMovementComponents();

// LuaFighter's members for scripts (lua_fighter_lua.cpp).
void BindLuaFighter();
// MapTool.StartStoryBoard and MapTool.StopMoving (map_walks_lua.cpp).
void BindMapWalks();

}  // namespace gameplay

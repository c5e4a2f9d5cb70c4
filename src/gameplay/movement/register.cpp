/*
 * Registers the movement module on top of the modules it needs. Pathfinding comes first because
 * BindMapWalks extends the MapTool script class exposed there; the map hooks come last, once the
 * components and bindings are in place.
 */
#include "gameplay/movement/register.h"

#include "engine/registry_builder.h"
#include "gameplay/movement/lua_fighter.h"
#include "gameplay/movement/map_walks.h"
#include "gameplay/pathfinding/register.h"
#include "gameplay/util/register.h"

namespace gameplay {

void RegisterMovementComponents() {
  RegisterPathfindingComponents();
  RegisterUtilComponents();
  engine::ComponentRegistry::Instance()
      .Register<Entity::LuaFighter>()
      .Field("luaScript", &Entity::LuaFighter::luaScript)
      .Field("injections", &Entity::LuaFighter::injections)
      .Field("stringInjections", &Entity::LuaFighter::stringInjections)
      .Field("moveSpeed", &Entity::LuaFighter::moveSpeed);
  BindLuaFighter();
  BindMapWalks();
  AddMapHooks();
}

}  // namespace gameplay

#include "gameplay/movement/register.h"

#include "engine/registry_builder.h"
#include "gameplay/movement/lua_fighter.h"
#include "gameplay/movement/map_walks.h"
#include "gameplay/pathfinding/register.h"
#include "gameplay/util/time_manager.h"

namespace gameplay {

void RegisterMovementComponents() {
  RegisterPathfindingComponents();
  engine::ComponentRegistry::Instance()
      .Register<Entity::LuaFighter>()
      .Field("luaScript", &Entity::LuaFighter::luaScript)
      .Field("injections", &Entity::LuaFighter::injections)
      .Field("stringInjections", &Entity::LuaFighter::stringInjections)
      .Field("moveSpeed", &Entity::LuaFighter::moveSpeed);
  BindTimeManager();
  BindLuaFighter();
  BindMapWalks();
  AddMapHooks();
}

}  // namespace gameplay

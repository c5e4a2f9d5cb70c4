#include <optional>

#include "engine/text_asset.h"
#include "gameplay/movement/lua_fighter.h"
#include "gameplay/movement/register.h"
#include "script/class.h"
#include "script/table.h"

namespace gameplay {

// The fighter's script reaches it as `self`; others through its object
// (obj:GetComponent('LuaFighter')). luaScript, injections, stringInjections and MoveSpeed's field come
// from the registry.
void BindLuaFighter() {
  using Entity::LuaFighter;
  script::Class<LuaFighter>("LuaFighter")
      .Method("RefreshPosition", &LuaFighter::RefreshPosition)
      .Method("UpdatePosition", &LuaFighter::UpdatePosition)
      .Method("UpdateView", &LuaFighter::UpdateView)
      .Method("UpdatePathPoint", &LuaFighter::UpdatePathPoint)
      .Method("Moving", &LuaFighter::Moving)
      // The sender is the walk, which scripts do not hold; only the text is read.
      .Method("MoveCompleted", [](LuaFighter& self, const std::optional<script::Table>& /*sender*/,
                                  const std::string& arg) { self.MoveCompleted(arg); })
      .Property("CX", &LuaFighter::CX)
      .Property("CY", &LuaFighter::CY)
      .Property(
          "MoveSpeed", [](const LuaFighter& self) { return self.moveSpeed; },
          [](LuaFighter& self, double value) { self.moveSpeed = value; })
      .Property(
          "Paths", [](const LuaFighter& self) { return self.paths; },
          [](LuaFighter& self, std::vector<std::string> value) { self.paths = std::move(value); })
      .Property(
          "Size", [](const LuaFighter& self) { return self.size; },
          [](LuaFighter& self, std::int32_t value) { self.SetSize(value); })
      .Property("pathStr", [](const LuaFighter& self) { return self.pathStr; })
      .Field("scriptEnv", &LuaFighter::scriptEnv);
}

}  // namespace gameplay

#pragma once
// LuaFighter: a map entity (the player's figure or another figure on a map screen). It carries its own
// script like the behaviour components, holds its position in position units (its local position times
// its `size`), and keeps the map view centred on itself while it walks.
//
// The script may define "awake", "start", "update", "lateUpdate", "fixedUpdate", "ondestroy", and the
// two walk callbacks "moving(cellText)" (each cell reached) and "moveCompleted(cellText)" (the last
// cell). Its environment holds "self", every injection (a scene object) and every text injection, in
// that order. All LuaFighters together tick the Lua environment at most once a second of engine time.
//
// The view: the entity's parent is the map layer, and its grandparent holds a child "TargetPos", the
// fixed marker the entity should stay under. Each UpdateView slides the layer (a 0.5 s world-position
// tween, no snapping) by the marker's offset from the entity. An entity without that scene content is
// a figure the view does not follow: UpdateView leaves the layer alone and says so once per entity.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/registry.h"
#include "lua/injection.h"
#include "lua/script_carrier.h"
#include "script/table.h"

namespace gameplay::Entity {

class LuaFighter
    : public lua::ScriptCarrier<LuaFighter, engine::Component, void(std::string), void(std::string)> {
  ENGINE_COMPONENT(LuaFighter)
  static constexpr std::size_t kMoveCompleted = 0;
  static constexpr std::size_t kMoving = 1;

 public:
  std::vector<lua::Injection> injections;
  std::vector<lua::StringInjection> stringInjections;

  std::string pathStr;    // the last cell text reached
  std::int32_t size = 0;  // the position unit factor; 0 until the first walk sets it
  double cx = 0;          // position units
  double cy = 0;
  std::vector<std::string> paths;  // kept for scripts
  double moveSpeed = 20;

  // The local position becomes (tmpX, tmpY), z kept; cx, cy stay. Then UpdateView.
  void RefreshPosition(float tmpX, float tmpY);
  // cx, cy = the arguments; the local position becomes (tmpCX / size, tmpCY / size) in 32-bit floats,
  // z kept. Then UpdateView.
  void UpdatePosition(double tmpCX, double tmpCY);
  // Slides the map layer so that the entity moves under the "TargetPos" marker (see above).
  void UpdateView();
  // "moving" with the text, then pathStr = the text.
  void UpdatePathPoint(const std::string& tmpPathStr);
  void Moving(const std::string& cellText);
  void MoveCompleted(const std::string& arg);

  double CX() const { return cx; }
  double CY() const { return cy; }
  // Only the first write counts: it sets size and turns the local position into cx, cy; an entity
  // keeps the size of its first walk.
  void SetSize(std::int32_t value);

  LuaFighter()
      : ScriptCarrier(lua::kCommonHooks | lua::Hooks({lua::Hook::LateUpdate}), {"moveCompleted", "moving"}) {}
  auto InjectionLists() { return std::tie(injections, stringInjections); }

 private:
  bool toldNoView_ = false;
};

}  // namespace gameplay::Entity

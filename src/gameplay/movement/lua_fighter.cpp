/*
 * Places a map figure, slides the map layer to follow it, and passes walk events to the figure's
 * script. Both position setters end in UpdateView, which looks up the scene objects anew on each
 * call. UpdatePosition relies on the factor that the first SetSize call stores.
 */
#include "gameplay/movement/lua_fighter.h"

#include <glm/glm.hpp>

#include "engine/game_object.h"
#include "engine/log.h"
#include "tween/targets.h"

namespace gameplay::Entity {

namespace {

constexpr double kViewSlideSeconds = 0.5;

}  // namespace

void LuaFighter::RefreshPosition(float tmpX, float tmpY) {
  engine::Transform& transform = GetGameObject()->GetTransform();
  transform.SetLocalPosition({tmpX, tmpY, transform.LocalPosition().z});
  UpdateView();
}

void LuaFighter::UpdatePosition(double tmpCX, double tmpCY) {
  cx = tmpCX;
  cy = tmpCY;
  engine::Transform& transform = GetGameObject()->GetTransform();
  // size must be set by now, since it is the divisor: with size 32, position unit 80 becomes local
  // 2.5.
  const auto unit = static_cast<float>(size);
  transform.SetLocalPosition(
      {static_cast<float>(tmpCX) / unit, static_cast<float>(tmpCY) / unit, transform.LocalPosition().z});
  UpdateView();
}

void LuaFighter::UpdateView() {
  engine::GameObject* entity = GetGameObject();
  engine::GameObject* layer = entity->Parent();
  engine::GameObject* screen = layer ? layer->Parent() : nullptr;
  engine::GameObject* marker = screen ? screen->FindChild("TargetPos") : nullptr;
  if (!marker) {
    if (!toldNoView_) {
      engine::log::Info(
          "LuaFighter on '{}': no map layer with a TargetPos marker; the view does not follow it",
          entity->Path());
      toldNoView_ = true;
    }
    return;
  }
  const glm::vec3 p = layer->GetTransform().Position();
  const glm::vec3 e = entity->GetTransform().Position();
  const glm::vec3 t = marker->GetTransform().Position();
  // The layer carries the entity along, so moving it by marker minus entity brings the entity
  // under the marker: layer x 10, entity 14 and marker 12 give a layer target of 8.
  tween::MoveTo(layer, {p.x + t.x - e.x, p.y + t.y - e.y, p.z}, kViewSlideSeconds).SetSnapping(false);
}

void LuaFighter::UpdatePathPoint(const std::string& tmpPathStr) {
  // The script runs first, so during "moving" pathStr still holds the previous cell.
  Moving(tmpPathStr);
  pathStr = tmpPathStr;
}

void LuaFighter::Moving(const std::string& cellText) {
  if (const auto& moving = script_.Callback<kMoving>()) moving(cellText);
}

void LuaFighter::MoveCompleted(const std::string& arg) {
  if (const auto& moveCompleted = script_.Callback<kMoveCompleted>()) moveCompleted(arg);
}

void LuaFighter::SetSize(std::int32_t value) {
  if (size != 0) return;
  size = value;
  const glm::vec3 local = GetGameObject()->GetTransform().LocalPosition();
  // The cast drops the fraction: local x 2.53 at size 32 is 80.96 and gives cx 80.
  cx = static_cast<std::int32_t>(local.x * static_cast<float>(size));
  cy = static_cast<std::int32_t>(local.y * static_cast<float>(size));
}

}  // namespace gameplay::Entity

#pragma once
// Keeps an object in the world orientation it had before its first frame, whatever its parents do (a
// name plate over a figure that turns).

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/game_object.h"

namespace gameplay {

class Billboard : public engine::Component {
  ENGINE_COMPONENT(Billboard)

 public:
  // The world rotation as Euler angles in degrees (x, y, z), taken before the first frame.
  glm::vec3 angle{0.0f};

  void Start() override;
  void Update() override;
  // Kept for scripts written against an orientation that followed a target; the orientation is fixed.
  void Rot(engine::GameObject* target) {}
};

}  // namespace gameplay

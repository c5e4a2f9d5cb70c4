/*
 * Start stores the rotation in angle and Update writes it back, so changing angle later turns the
 * object.
 */
#include "gameplay/util/billboard.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/transform.h"

namespace gameplay {

void Billboard::Start() {
  angle = glm::degrees(glm::eulerAngles(GetTransform().Rotation()));
}

void Billboard::Update() {
  GetTransform().SetRotation(glm::quat(glm::radians(angle)));
}

}  // namespace gameplay

#pragma once
// Gives a set of objects one uniform local scale after every frame, so that whatever scaled them during
// the frame (an animation, a script) is overridden before the frame is shown.

#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"

namespace gameplay {

class ScaleMesh : public engine::Component {
  ENGINE_COMPONENT(ScaleMesh)

 public:
  std::vector<engine::Ref<engine::GameObject>> objList;  // destroyed entries are passed over
  float ScaleValue = 1.0f;

  void LateUpdate() override;
};

}  // namespace gameplay

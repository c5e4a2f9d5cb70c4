#pragma once
// A UI text label.

#include <glm/glm.hpp>
#include <string>

#include "engine/component.h"

namespace engine {

class Text final : public Component {
  ENGINE_COMPONENT(Text)
 public:
  std::string text;
  glm::vec4 color{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};  // RGBA, 0..1
  int fontSize = 14;
};

}  // namespace engine

#pragma once
// A mesh renderer with its materials. Each renderer holds its own copies of its materials, so a colour
// set on one object's material never shows on another object.

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {

struct Material {
  std::string name;
  glm::vec4 color{1.0f};  // the shader's "_Color", RGBA 0..1
  bool operator==(const Material&) const = default;
};

class MeshRenderer final : public Component {
  ENGINE_COMPONENT(MeshRenderer)
 public:
  std::vector<Material> materials;
};

}  // namespace engine

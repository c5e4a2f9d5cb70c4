/*
 * Exposes glm::vec3 to scripts with a factory, its three components as fields and a text form.
 */
#include <fmt/format.h>

#include <glm/glm.hpp>
#include <optional>

#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindVector3() {
  Class<glm::vec3>("Vector3")
      .Factory([](std::optional<float> x, std::optional<float> y, std::optional<float> z) {
        // Each component left out becomes 0, so a factory call with only x = 1 gives (1, 0, 0).
        return glm::vec3(x.value_or(0.0f), y.value_or(0.0f), z.value_or(0.0f));
      })
      .Field("x", &glm::vec3::x)
      .Field("y", &glm::vec3::y)
      .Field("z", &glm::vec3::z)
      .Method("ToString",
              [](const glm::vec3& self) { return fmt::format("({}, {}, {})", self.x, self.y, self.z); });
}

}  // namespace script

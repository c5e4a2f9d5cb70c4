/*
 * Exposes glm::vec2 and glm::vec4 to scripts as Vector2 and Color, each with a factory whose
 * arguments may be left out, its components as fields and a ToString.
 */
#include <fmt/format.h>

#include <glm/glm.hpp>
#include <optional>

#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindVector2() {
  Class<glm::vec2>("Vector2")
      .Factory([](std::optional<float> x, std::optional<float> y) {
        // A missing argument counts as 0, so x = 3 alone gives (3, 0).
        return glm::vec2(x.value_or(0.0f), y.value_or(0.0f));
      })
      .Field("x", &glm::vec2::x)
      .Field("y", &glm::vec2::y)
      .Method("ToString", [](const glm::vec2& self) { return fmt::format("({}, {})", self.x, self.y); });
}

// RGBA from 0 to 1, as UI elements keep their colours; alpha defaults to opaque.
void BindColor() {
  Class<glm::vec4>("Color")
      .Factory(
          [](std::optional<float> r, std::optional<float> g, std::optional<float> b, std::optional<float> a) {
            // Nothing is clamped here; r = 1 and g = 0.5 alone give (1, 0.5, 0, 1).
            return glm::vec4(r.value_or(0.0f), g.value_or(0.0f), b.value_or(0.0f), a.value_or(1.0f));
          })
      .Field("r", &glm::vec4::r)
      .Field("g", &glm::vec4::g)
      .Field("b", &glm::vec4::b)
      .Field("a", &glm::vec4::a)
      .Method("ToString", [](const glm::vec4& self) {
        return fmt::format("({}, {}, {}, {})", self.r, self.g, self.b, self.a);
      });
}

}  // namespace script

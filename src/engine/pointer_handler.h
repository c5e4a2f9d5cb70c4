#pragma once
// What a component does with the presses on its element (engine/input.h delivers them). A press goes to
// the top-most element under it; the nearest object from that element up its parents that has an
// active, enabled pointer handler receives it, and every such handler of that object hears the press
// until it ends, wherever the pointer goes meanwhile.

#include <glm/glm.hpp>

namespace engine {

struct PointerEventData {
  int pointer = 0;                // which finger or mouse button; several may be down at once
  glm::vec2 position{0.0f};       // on the screen, in canvas units from its lower-left corner
  glm::vec2 delta{0.0f};          // moved since the last event of this press, in canvas units
  glm::vec2 localPosition{0.0f};  // on the receiving element, from its lower-left corner, in its own units
  glm::vec2 elementSize{0.0f};    // the receiving element's size in its own units
  glm::vec2 scale{1.0f};          // canvas units per unit of the receiving element
  bool inside = false;            // the position lies on the receiving element
};

class PointerHandler {
 public:
  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnPointerMove(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  // The press ended without a release: the system took the pointer away (a gesture, the window lost it).
  virtual void OnPointerCancel(const PointerEventData&) {}

 protected:
  ~PointerHandler() = default;
};

}  // namespace engine

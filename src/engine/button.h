#pragma once
// A UI button: listeners called when it is clicked. A press clicks it when released on the button it
// began on, while the button is active, enabled and interactable (engine/input.h delivers the press).

#include <glm/glm.hpp>

#include "engine/callbacks.h"
#include "engine/component.h"
#include "engine/pointer_handler.h"

namespace engine {

class Button final : public Component, public PointerHandler {
  ENGINE_COMPONENT(Button)
 public:
  bool interactable = true;
  Callbacks<> onClick;
  // Where the last press on the button began, in the element's own coordinates (from its lower-left
  // corner, in its units): a map screen turns it into the cell that was tapped.
  glm::vec2 pressPosition{0.0f};

  // A press and release on the button: the listeners run when the button is active, enabled and
  // interactable, as a real press would require. Returns whether they ran.
  bool Click();

  void OnPointerDown(const PointerEventData& press) override;
  void OnPointerUp(const PointerEventData& release) override;
};

}  // namespace engine

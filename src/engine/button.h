#pragma once
// A UI button: listeners called when it is clicked.

#include "engine/callbacks.h"
#include "engine/component.h"

namespace engine {

class Button final : public Component {
  ENGINE_COMPONENT(Button)
 public:
  bool interactable = true;
  Callbacks<> onClick;

  // A press and release on the button: the listeners run when the button is active, enabled and
  // interactable, as a real press would require. Returns whether they ran.
  bool Click();
};

}  // namespace engine

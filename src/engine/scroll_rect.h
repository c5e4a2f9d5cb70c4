#pragma once
// A scroll view. The end of a drag on it reaches its own listeners and then every active, enabled
// component of its object that is an EndDragHandler (the way pointer events reach an object's behaviours).

#include <glm/glm.hpp>

#include "engine/callbacks.h"
#include "engine/component.h"

namespace engine {

class EndDragHandler {
 public:
  virtual void OnEndDrag() = 0;

 protected:
  ~EndDragHandler() = default;
};

class ScrollRect final : public Component {
  ENGINE_COMPONENT(ScrollRect)
 public:
  bool horizontal = true;
  bool vertical = true;
  glm::vec2 normalizedPosition{0.0f, 1.0f};  // 0..1 each way; (0, 1) is the top left
  Callbacks<> onEndDrag;

  // What the input system does when a drag on this view ends (tests and tools call it to simulate one).
  // Nothing happens while the view is not active and enabled.
  void EndDrag();
};

}  // namespace engine

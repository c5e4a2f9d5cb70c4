#pragma once
// A scroll view. A press that moves on it drags its content (along the axes it scrolls); when that press
// ends, the end of the drag reaches the view's own listeners and then every active, enabled component of
// its object that is an EndDragHandler (the way pointer events reach an object's behaviours).

#include <glm/glm.hpp>

#include "engine/callbacks.h"
#include "engine/component.h"
#include "engine/pointer_handler.h"
#include "engine/rect_transform.h"

namespace engine {

class EndDragHandler {
 public:
  virtual void OnEndDrag() = 0;

 protected:
  ~EndDragHandler() = default;
};

class ScrollRect final : public Component, public PointerHandler {
  ENGINE_COMPONENT(ScrollRect)
 public:
  bool horizontal = true;
  bool vertical = true;
  glm::vec2 normalizedPosition{0.0f, 1.0f};  // 0..1 each way; (0, 1) is the top left
  Callbacks<> onEndDrag;
  Ref<RectTransform> content;  // what a drag moves; nothing moves without one

  // What the input system does when a drag on this view ends (tests and tools call it to simulate one).
  // Nothing happens while the view is not active and enabled.
  void EndDrag();

  void OnPointerDown(const PointerEventData&) override { dragging_ = false; }
  void OnPointerMove(const PointerEventData& move) override;
  void OnPointerUp(const PointerEventData&) override { EndPress(); }
  void OnPointerCancel(const PointerEventData&) override { EndPress(); }

 private:
  void EndPress();
  bool dragging_ = false;  // the press in progress has moved
};

}  // namespace engine

#pragma once
// The layout rectangle of a UI element: where it sits against its parent's rectangle.

#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class RectTransform final : public Component {
  ENGINE_COMPONENT(RectTransform)
 public:
  glm::vec2 anchoredPosition{0.0f};  // the pivot's offset from the anchors' reference point
  glm::vec2 sizeDelta{100.0f};       // size beyond the distance between the anchors
  glm::vec2 anchorMin{0.5f};         // lower-left anchor, 0..1 of the parent's rectangle
  glm::vec2 anchorMax{0.5f};         // upper-right anchor
  glm::vec2 pivot{0.5f};             // 0..1 of this rectangle
  // Whether a press on the element stops here (engine/pointer_input.h); an overlay that only shows
  // something turns it off, so that presses reach what lies below it.
  bool raycastTarget = true;
};

}  // namespace engine

/*
 * Fits a canvas centred into a window and maps window points back through the resulting box; a
 * canvas without area gets the default box.
 */
#include "window/letterbox.h"

#include <algorithm>

namespace window {

Letterbox FitCanvas(glm::vec2 canvasSize, glm::vec2 windowSize) {
  Letterbox box;
  if (canvasSize.x <= 0 || canvasSize.y <= 0) return box;
  box.scale = std::max(0.0f, std::min(windowSize.x / canvasSize.x, windowSize.y / canvasSize.y));
  box.size = canvasSize * box.scale;
  box.offset = (windowSize - box.size) * 0.5f;
  return box;
}

glm::vec2 Letterbox::ToCanvas(glm::vec2 windowPoint, glm::vec2 canvasSize) const {
  if (scale <= 0) return {0, 0};
  const glm::vec2 fromTopLeft = (windowPoint - offset) / scale;
  // With scale 2 and offset (0, 60), window point (960, 60) becomes (480, 540) on a 960x540
  // canvas: its top edge.
  return {fromTopLeft.x, canvasSize.y - fromTopLeft.y};
}

}  // namespace window

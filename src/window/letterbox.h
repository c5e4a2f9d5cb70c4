#pragma once
// Where a canvas lies in a window that shows it scaled to fit with its aspect kept, and the way back
// from a point of the window to canvas units (lower-left origin, y upwards, as engine/input.h takes them).

#include <glm/glm.hpp>

namespace window {

struct Letterbox {
  float scale = 1.0f;      // window pixels per canvas unit
  glm::vec2 offset{0.0f};  // the canvas's top-left corner in the window, in window pixels
  glm::vec2 size{0.0f};    // the canvas's size in the window, in window pixels

  // The window point (pixels from its top-left corner) on the canvas; outside the canvas when it lies
  // on a bar.
  glm::vec2 ToCanvas(glm::vec2 windowPoint, glm::vec2 canvasSize) const;
};

// The largest scale that fits `canvasSize` into `windowSize`, centred.
Letterbox FitCanvas(glm::vec2 canvasSize, glm::vec2 windowSize);

}  // namespace window

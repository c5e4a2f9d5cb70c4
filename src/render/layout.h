#pragma once
// Where a UI element lies on the screen, from its RectTransform, as the engine's UI defines it:
//
// - Rectangles here are in canvas units with the origin at the lower-left corner and y upwards (one unit
//   is one pixel of the picture); ToPixels turns one into the picture's top-left, y-downwards pixels.
// - The anchors are points of the parent's rectangle (0..1 of its size, from its lower-left corner). The
//   element's size is the distance between the anchors plus `sizeDelta`; its pivot (0..1 of its own
//   rectangle) sits `anchoredPosition` away from the point between the anchors that the pivot names.
//   Anchors that coincide make a fixed-size element; anchors at 0 and 1 stretch it with the parent.
// - The outermost RectTransform of a tree is the canvas: it covers the whole screen, whatever its fields.
// - The object's local scale (x and y) scales the element about its pivot, and with it everything laid
//   out inside it; rotation is not drawn.
// - An object without a RectTransform takes its parent's rectangle (the screen for a root), so a plain
//   object that groups elements moves nothing.

#include <glm/glm.hpp>

#include "engine/rect_transform.h"
#include "render/canvas.h"

namespace render {

struct UiRect {
  glm::vec2 min{0.0f};   // lower-left corner
  glm::vec2 size{0.0f};  // may come out negative when anchors and sizeDelta say so; such rects show nothing
  bool operator==(const UiRect&) const = default;
};

// The layout fields of a RectTransform, as a value.
struct Anchoring {
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f};

  static Anchoring Of(const engine::RectTransform& rect) {
    return {rect.anchorMin, rect.anchorMax, rect.pivot, rect.anchoredPosition, rect.sizeDelta};
  }
};

// The rectangle an element anchored by `rect` takes inside `parent`, before any scale.
UiRect LayOut(const UiRect& parent, const Anchoring& rect);

// Maps an element's own layout space to the screen: screen = offset + scale × point. A child's layout is
// computed in its parent's (unscaled) space and then mapped by the parent's placement, which is what
// makes a scaled panel scale its contents.
struct Placement {
  glm::vec2 scale{1.0f};
  glm::vec2 offset{0.0f};

  UiRect Map(const UiRect& local) const { return {offset + scale * local.min, scale * local.size}; }
  // The placement of a child whose layout rectangle is `local` (in this placement's space), scaled by
  // `localScale` about its pivot.
  Placement Child(const UiRect& local, glm::vec2 pivot, glm::vec2 localScale) const;
};

// From canvas units (lower-left origin) to picture pixels (top-left origin) on a screen `screenHeight`
// high.
PixelRect ToPixels(const UiRect& rect, float screenHeight);

}  // namespace render

#pragma once
// Where every UI element of a scene lies, and in what order it is drawn: the one layout pass that the
// renderer draws from and the pointer hit test reads, so that a press finds exactly what a player sees.
//
// - Rectangles are in canvas units with the origin at the lower-left corner and y upwards.
// - The anchors are points of the parent's rectangle (0..1 of its size, from its lower-left corner). The
//   element's size is the distance between the anchors plus `sizeDelta`; its pivot (0..1 of its own
//   rectangle) sits `anchoredPosition` away from the point between the anchors that the pivot names.
//   Anchors that coincide make a fixed-size element; anchors at 0 and 1 stretch it with the parent.
// - The outermost RectTransform of a tree is the canvas: it covers the whole screen, whatever its fields.
// - The object's local scale (x and y) scales the element about its pivot, and with it everything laid
//   out inside it; rotation is ignored.
// - An object without a RectTransform takes its parent's rectangle (the screen for a root), so a plain
//   object that groups elements moves nothing.
// - Order: hierarchy order (an object before its children, children in order), except that an object
//   with an enabled SortingGroup goes with its subtree as one unit among the units of its nearest
//   enclosing group (or of the scene), by sortingOrder (higher on top); everything else counts as
//   order 0 there, and equal orders keep hierarchy order.
// - Only objects active in the hierarchy are laid out; an inactive one hides its subtree.
//
// The walk keeps its own stack, so a chain of any depth is laid out without deep calls.

#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/game_object.h"
#include "engine/rect_transform.h"

namespace engine {

struct UiRect {
  glm::vec2 min{0.0f};   // lower-left corner
  glm::vec2 size{0.0f};  // may come out negative when anchors and sizeDelta say so; such rects show nothing
  bool operator==(const UiRect&) const = default;
  // Whether `point` lies inside: the lower and left edges belong to the rectangle, the upper and right
  // ones to the neighbour, so two elements that touch never both take a press.
  bool Contains(glm::vec2 point) const {
    return point.x >= min.x && point.y >= min.y && point.x < min.x + size.x && point.y < min.y + size.y;
  }
};

// The layout fields of a RectTransform, as a value.
struct Anchoring {
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f};

  static Anchoring Of(const RectTransform& rect) {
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
  // The screen point `point` in this placement's space (a zero scale maps everything to the offset).
  glm::vec2 Unmap(glm::vec2 point) const;
  // The placement of a child whose layout rectangle is `local` (in this placement's space), scaled by
  // `localScale` about its pivot.
  Placement Child(const UiRect& local, glm::vec2 pivot, glm::vec2 localScale) const;
};

// One object of the scene as laid out.
struct PlacedObject {
  const GameObject* object;
  UiRect local;         // its layout rectangle, in `placement`'s space
  Placement placement;  // its space to the screen
  UiRect screen;        // where it lies on the screen
  bool ownRect;  // it has a RectTransform below the canvas: it is an element, not the canvas or a group

  // `point` of the screen in the element's own coordinates: from its lower-left corner, in its own units
  // (before the scale of it and its parents).
  glm::vec2 LocalPoint(glm::vec2 screenPoint) const { return placement.Unmap(screenPoint) - local.min; }
};

// The scene under `roots` (in that order) laid out on a screen of `screenSize` canvas units, every
// object active in the hierarchy once, in draw order (the first is drawn first, the last on top).
std::vector<PlacedObject> LayOutScene(const std::vector<GameObject*>& roots, glm::vec2 screenSize);

// The top-most element of `layout` under `point` that takes presses: an element (ownRect) whose
// RectTransform has `raycastTarget` on. nullptr when none.
const PlacedObject* HitTest(const std::vector<PlacedObject>& layout, glm::vec2 point);

// Where `object` lies in `layout`, or nullptr when it is not there (inactive, or not below the roots).
const PlacedObject* FindPlaced(const std::vector<PlacedObject>& layout, const GameObject* object);

}  // namespace engine

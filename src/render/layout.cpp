/*
 * Computes rectangles from anchors, carries scale down the tree and flips the result into picture
 * rows.
 */
#include "render/layout.h"

namespace render {

UiRect LayOut(const UiRect& parent, const Anchoring& rect) {
  const glm::vec2 anchorLow = parent.min + parent.size * rect.anchorMin;
  const glm::vec2 anchorHigh = parent.min + parent.size * rect.anchorMax;
  const glm::vec2 size = (anchorHigh - anchorLow) + rect.sizeDelta;
  // In a parent 200 wide from 0, centred anchors and pivot with sizeDelta 100 give pivotAt 100 and
  // min 50.
  const glm::vec2 pivotAt = anchorLow + (anchorHigh - anchorLow) * rect.pivot + rect.anchoredPosition;
  return {pivotAt - size * rect.pivot, size};
}

Placement Placement::Child(const UiRect& local, glm::vec2 pivot, glm::vec2 localScale) const {
  // The pivot stays where it is; every point moves away from it by the local scale.
  const glm::vec2 pivotAt = local.min + local.size * pivot;
  Placement child;
  child.scale = scale * localScale;
  // Solved so pivotAt maps as before: pivot 100 scaled by 2 under an identity parent gives offset
  // -100.
  child.offset = offset + scale * (pivotAt - localScale * pivotAt);
  return child;
}

PixelRect ToPixels(const UiRect& rect, float screenHeight) {
  return {rect.min.x, screenHeight - (rect.min.y + rect.size.y), rect.size.x, rect.size.y};
}

}  // namespace render

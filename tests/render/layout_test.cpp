// Screen rectangles from RectTransform fields: anchors, pivot, size, position, and scale through parents.

#include "render/layout.h"

#include <gtest/gtest.h>

namespace {

using render::Placement;
using render::UiRect;

// The braces fill Anchoring in field order. All five values are glm::vec2, so swapping two of them
// would still compile.
render::Anchoring Rect(glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 position,
                       glm::vec2 sizeDelta) {
  return {anchorMin, anchorMax, pivot, position, sizeDelta};
}

TEST(LayoutTest, AnchorsPivotPositionAndSizeAgainstTheParent) {
  const UiRect parent{{100, 50}, {400, 200}};
  struct Case {
    const char* what;
    render::Anchoring rect;
    UiRect expected;
  };
  // Size is the anchor span times the parent's size plus sizeDelta. The pivot lands on the anchor
  // point plus the position, and y grows upwards. First row: the anchor point is (300, 150), less
  // half of 40 × 20, giving (280, 140). In the margin row the width is 400 - 20 = 380, starting at
  // 300 - 190 = 110.
  const Case cases[] = {
      {"fixed size in the middle",
       Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20}),
       {{280, 140}, {40, 20}}},
      {"moved by the anchored position",
       Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -5}, {40, 20}),
       {{290, 135}, {40, 20}}},
      {"top-left corner, pivot top-left",
       Rect({0, 1}, {0, 1}, {0, 1}, {0, 0}, {60, 30}),
       {{100, 220}, {60, 30}}},
      {"stretched over the parent", Rect({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), parent},
      {"stretched with a margin of 10",
       Rect({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}),
       {{110, 60}, {380, 180}}},
      {"a bottom bar: stretched across, 30 high",
       Rect({0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 30}),
       {{100, 55}, {400, 30}}},
      {"pivot on the right edge",
       Rect({1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {50, 10}),
       {{450, 145}, {50, 10}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(render::LayOut(parent, c.rect), c.expected) << c.what;
}

TEST(LayoutTest, TheFieldsOfARectTransform) {
  engine::RectTransform rect;  // the engine's defaults: a 100 × 100 element in the middle
  // The parent's centre is (100, 50); taking off half of 100 × 100 gives the corner (50, 0).
  EXPECT_EQ(render::LayOut({{0, 0}, {200, 100}}, render::Anchoring::Of(rect)), (UiRect{{50, 0}, {100, 100}}));
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  rect.sizeDelta = {-10, -10};
  rect.anchoredPosition = {5, 0};
  // Stretching gives 200 - 10 = 190 by 100 - 10 = 90. The centre moves to x 105, so the left edge
  // is 105 - 95 = 10 and the bottom 50 - 45 = 5.
  EXPECT_EQ(render::LayOut({{0, 0}, {200, 100}}, render::Anchoring::Of(rect)), (UiRect{{10, 5}, {190, 90}}));
}

TEST(LayoutTest, ScaleActsAboutThePivotAndCarriesToTheChildren) {
  const UiRect screen{{0, 0}, {200, 100}};
  // A 40 × 20 panel in the middle, scaled twice about its centre: 80 × 40 around (100, 50).
  const UiRect panel =
      render::LayOut(screen, Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20}));
  // Child takes the unscaled rectangle, and Map then scales distances from the pivot point: the
  // left edge at 80 goes to 100 + (80 - 100) × 2 = 60.
  const Placement scaled = Placement{}.Child(panel, {0.5f, 0.5f}, {2, 2});
  EXPECT_EQ(scaled.Map(panel), (UiRect{{60, 30}, {80, 40}}));
  // A child filling the panel's left half fills the scaled panel's left half.
  const UiRect half = render::LayOut(panel, Rect({0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}));
  // The half is laid out in unscaled units, as 20 × 20 at (80, 40). Its own scale is 1, so the
  // doubling comes from the parent placement alone.
  EXPECT_EQ(scaled.Child(half, {0.5f, 0.5f}, {1, 1}).Map(half), (UiRect{{60, 30}, {40, 40}}));
  // Scaled about its lower-left pivot, the corner stays.
  const Placement corner = Placement{}.Child(panel, {0, 0}, {0.5f, 0.5f});
  EXPECT_EQ(corner.Map(panel), (UiRect{{80, 40}, {20, 10}}));
}

TEST(LayoutTest, PixelsCountRowsFromTheTop) {
  // The top row is the picture's height less the rectangle's upper edge: 100 - (0 + 20) = 80.
  EXPECT_EQ(render::ToPixels({{10, 0}, {30, 20}}, 100), (render::PixelRect{10, 80, 30, 20}));
  EXPECT_EQ(render::ToPixels({{0, 80}, {5, 20}}, 100), (render::PixelRect{0, 0, 5, 20}));
}

}  // namespace

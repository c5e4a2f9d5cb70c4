// The canvas in a window of another shape: scaled to fit with its aspect kept, and points of the window
// back to canvas units.

#include "window/letterbox.h"

#include <gtest/gtest.h>

namespace {

TEST(LetterboxTest, TheCanvasFitsWithItsAspectKeptAndPointsMapBack) {
  struct Case {
    const char* what;
    glm::vec2 window;
    float scale;
    glm::vec2 offset;
  };
  const glm::vec2 canvas{640, 360};
  const Case cases[] = {
      {"the same size", {640, 360}, 1.0f, {0, 0}},
      {"twice the size", {1280, 720}, 2.0f, {0, 0}},
      {"taller: bars above and below", {640, 640}, 1.0f, {0, 140}},
      {"wider: bars left and right", {1000, 360}, 1.0f, {180, 0}},
      {"smaller", {320, 320}, 0.5f, {0, 70}},
  };
  for (const Case& c : cases) {
    const window::Letterbox box = window::FitCanvas(canvas, c.window);
    EXPECT_FLOAT_EQ(box.scale, c.scale) << c.what;
    EXPECT_EQ(box.offset, c.offset) << c.what;
    // The window's picture of the canvas's lower-left corner and of its middle.
    EXPECT_EQ(box.ToCanvas(c.offset + glm::vec2(0, 360 * c.scale), canvas), glm::vec2(0, 0)) << c.what;
    EXPECT_EQ(box.ToCanvas(c.offset + glm::vec2(320, 180) * c.scale, canvas), glm::vec2(320, 180)) << c.what;
  }
  EXPECT_EQ(window::FitCanvas(canvas, {0, 0}).scale, 0.0f);
  EXPECT_EQ(window::FitCanvas(canvas, {0, 0}).ToCanvas({5, 5}, canvas), glm::vec2(0, 0));
}

}  // namespace

#pragma once
// The picture being drawn: an opaque RGBA8 pixel buffer, rows from the top, and the few ways of putting
// colour on it that the scene's elements need. Every operation clips to the canvas and blends its colour
// over what is there by the colour's alpha, so a half-transparent panel shows what lies under it.
//
// Rectangles are in pixels from the top-left corner; their edges are rounded to whole pixels (a pixel is
// covered when its centre lies inside), so that the same scene gives the same bytes on every run.
//
// Blending is integer arithmetic on whole rows: a colour's channels are bytes, its alpha (times any
// coverage) a weight of 0 to 256, and each channel becomes (colour × weight + under × (256 − weight) +
// 128) / 256. A phone screen is millions of pixels a frame, so no pixel pays for floats or a call.

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/sprite.h"
#include "engine/texture.h"

namespace render {

struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;  // from the top-left corner of the canvas, y downwards
  bool operator==(const PixelRect&) const = default;
};

class Canvas {
 public:
  // Largest side accepted: 8192 pixels already make 256 MiB of pixels.
  static constexpr int kMaxSide = 8192;

  // A canvas of `width` × `height` filled with `background` (its alpha is taken as 1). Sides are clamped
  // to 1..kMaxSide.
  Canvas(int width, int height, glm::vec4 background = {0, 0, 0, 1});

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }  // RGBA8, alpha always 255
  glm::u8vec4 Pixel(int x, int y) const;                               // (0, 0, 0, 0) outside

  void Clear(glm::vec4 background);
  // Blends `color` (RGBA 0..1) over the pixel at (x, y) with `coverage` (0..1) times its alpha.
  void Blend(int x, int y, glm::vec4 color, float coverage = 1.0f);
  void FillRect(const PixelRect& rect, glm::vec4 color);
  // Blends `color` over the `width` × `height` pixels whose top-left one is (left, top), each by its
  // byte of `coverage` (rows `stride` bytes apart; 255 is the colour's full alpha): a glyph's bitmap.
  void BlendMask(int left, int top, int width, int height, const std::uint8_t* coverage, int stride,
                 glm::vec4 color);
  // Blends `color` over the pixels whose centre lies within `radius` of the segment from `a` to `b` (a
  // disc when both ends are one point) and, when `inner` is above 0, at least `inner` away from it (a
  // ring); points in pixels from the top-left corner, as for rectangles.
  void FillSegment(glm::dvec2 a, glm::dvec2 b, double radius, glm::vec4 color, double inner = 0);
  // The `source` rectangle of `texture` (texture pixels, rows from the top) stretched over `target`,
  // each pixel taking its nearest texel, tinted (multiplied) by `tint`.
  void DrawTexture(const PixelRect& target, const engine::Texture& texture, engine::SpriteRect source,
                   glm::vec4 tint);

 private:
  // Whole-pixel bounds [x0, x1) × [y0, y1) of `rect`, clipped to the canvas; false when empty.
  bool Bounds(const PixelRect& rect, int& x0, int& y0, int& x1, int& y1) const;
  std::uint8_t* Row(int y) { return &pixels_[static_cast<std::size_t>(y) * width_ * 4]; }

  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace render

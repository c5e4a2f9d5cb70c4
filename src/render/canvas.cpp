/*
 * Draws on the CPU into a buffer of four bytes per pixel, stored row by row. FillRect and
 * DrawTexture first have Bounds turn their rectangle into a clipped range of whole pixels, then
 * colour it through Blend, except that opaque fills write their bytes directly. Clear sets each
 * alpha byte to 255 and drawing changes only the three colour bytes, so the canvas itself stays
 * opaque.
 */
#include "render/canvas.h"

#include <algorithm>
#include <cmath>

namespace render {
namespace {

// Rounds to the nearest byte: 0.5 becomes 127.5 and then 128.
std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

int RoundEdge(float edge) {
  // Clamped first: a rectangle far off the canvas must not overflow the conversion.
  return static_cast<int>(std::lround(std::clamp(edge, -1.0e6f, 1.0e6f)));
}

}  // namespace

Canvas::Canvas(int width, int height, glm::vec4 background)
    : width_(std::clamp(width, 1, kMaxSide)), height_(std::clamp(height, 1, kMaxSide)) {
  // Both sides are at least 1 after clamping, so the buffer is never empty; the product is formed
  // in size_t to keep it out of int range limits.
  pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  Clear(background);
}

glm::u8vec4 Canvas::Pixel(int x, int y) const {
  // Alpha 0 tells a position outside the canvas from a drawn pixel, whose alpha is 255.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Canvas::Clear(glm::vec4 background) {
  const std::uint8_t r = ToByte(background.r), g = ToByte(background.g), b = ToByte(background.b);
  for (std::size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = r;
    pixels_[i + 1] = g;
    pixels_[i + 2] = b;
    pixels_[i + 3] = 255;
  }
}

void Canvas::Blend(int x, int y, glm::vec4 color, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const float alpha = std::clamp(color.a, 0.0f, 1.0f) * std::clamp(coverage, 0.0f, 1.0f);
  if (alpha <= 0.0f) return;
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  for (int c = 0; c < 3; ++c) {
    const float under = p[c] / 255.0f;
    // White at alpha 0.5 and full coverage over a black pixel gives 0.5, stored as 128.
    p[c] = ToByte(std::clamp(color[c], 0.0f, 1.0f) * alpha + under * (1.0f - alpha));
  }
}

bool Canvas::Bounds(const PixelRect& rect, int& x0, int& y0, int& x1, int& y1) const {
  if (!(rect.width > 0 && rect.height > 0)) return false;  // NaN sizes fail here too
  x0 = std::max(RoundEdge(rect.x), 0);
  y0 = std::max(RoundEdge(rect.y), 0);
  // The far edge is rounded from the sum, not from the width alone, so rectangles sharing an edge
  // meet without gap or overlap. With x 1.4 and width 2.2 the edges become 1 and 4, covering
  // columns 1 to 3.
  x1 = std::min(RoundEdge(rect.x + rect.width), width_);
  y1 = std::min(RoundEdge(rect.y + rect.height), height_);
  return x0 < x1 && y0 < y1;
}

void Canvas::FillRect(const PixelRect& rect, glm::vec4 color) {
  int x0, y0, x1, y1;
  if (!Bounds(rect, x0, y0, x1, y1)) return;
  if (color.a >= 1.0f) {  // opaque: the same bytes as blending, without the per-pixel arithmetic
    const std::uint8_t rgb[3] = {ToByte(color.r), ToByte(color.g), ToByte(color.b)};
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x0) * 4];
      for (int x = x0; x < x1; ++x, p += 4)
        std::copy(rgb, rgb + 3, p);
    }
    return;
  }
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      Blend(x, y, color);
}

void Canvas::DrawTexture(const PixelRect& target, const engine::Texture& texture, engine::SpriteRect source,
                         glm::vec4 tint) {
  int x0, y0, x1, y1;
  if (!Bounds(target, x0, y0, x1, y1) || !(source.width > 0 && source.height > 0)) return;
  const float scaleX = source.width / target.width;
  const float scaleY = source.height / target.height;
  for (int y = y0; y < y1; ++y) {
    // Samples at the pixel's centre and measures from the unclipped target, so clipping does not
    // shift the image.
    const float v = source.y + (static_cast<float>(y) + 0.5f - target.y) * scaleY;
    // Edge rounding can put a centre on the source's far edge: a source 7 high on a target 3.5
    // high at 0 gives v = 7 in row 3, and the clamp brings it back to texel 6.
    const int texelY = std::clamp(static_cast<int>(std::floor(v)), static_cast<int>(source.y),
                                  static_cast<int>(std::ceil(source.y + source.height)) - 1);
    for (int x = x0; x < x1; ++x) {
      const float u = source.x + (static_cast<float>(x) + 0.5f - target.x) * scaleX;
      const int texelX = std::clamp(static_cast<int>(std::floor(u)), static_cast<int>(source.x),
                                    static_cast<int>(std::ceil(source.x + source.width)) - 1);
      const glm::vec4 texel = glm::vec4(texture.Pixel(texelX, texelY)) / 255.0f;
      Blend(x, y, texel * tint);
    }
  }
}

}  // namespace render

#include "render/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace render {
namespace {

// A pixel as one word: the canvas is read and written four bytes at a time. The alias attribute lets the
// byte buffer be seen as words without breaking the compiler's aliasing rules.
using Word = std::uint32_t __attribute__((may_alias));

// Two channels of a word at once (bytes 0 and 2, or 1 and 3 after a shift), each in a 16-bit lane: a
// channel times a weight of at most 256 plus 128 stays below 65536, so the lanes never carry into each
// other.
constexpr std::uint32_t kLanes = 0x00FF00FFu;
constexpr std::uint32_t kHalves = 0x00800080u;

// Rounds to the nearest byte: 0.5 becomes 127.5 and then 128.
std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// An alpha (0..1) as a blending weight (0..256).
unsigned ToWeight(float alpha) {
  return static_cast<unsigned>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 256.0f));
}

int RoundEdge(float edge) {
  // Clamped first: a rectangle far off the canvas must not overflow the conversion.
  return static_cast<int>(std::lround(std::clamp(edge, -1.0e6f, 1.0e6f)));
}

std::uint32_t Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const std::uint8_t bytes[4] = {r, g, b, a};
  std::uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// An opaque colour as a pixel word, and its channels split into the two pairs of lanes blending uses.
struct Paint {
  std::uint32_t word;  // the colour's bytes, alpha 255

  std::uint32_t LowLanes() const { return word & kLanes; }
  std::uint32_t HighLanes() const { return (word >> 8) & kLanes; }
};

Paint PaintOf(glm::vec4 color) {
  return {Pack(ToByte(color.r), ToByte(color.g), ToByte(color.b), 255)};
}

// `paint` over `under` with `weight` (0..256). The alpha byte stays 255: 255 blended with 255 is 255.
inline std::uint32_t Over(std::uint32_t under, std::uint32_t lowPaint, std::uint32_t highPaint,
                          unsigned weight) {
  const unsigned rest = 256 - weight;
  const std::uint32_t low = (((under & kLanes) * rest + lowPaint * weight + kHalves) >> 8) & kLanes;
  const std::uint32_t high = (((under >> 8) & kLanes) * rest + highPaint * weight + kHalves) & ~kLanes;
  return low | high;
}

// Thirty-two bytes (eight pixels) of channels, widened to 16-bit lanes for the arithmetic: the compiler
// turns these into the machine's vector instructions (SSE2, NEON, and AVX2 in the x86 clones that GCC
// picks at load time), so a full-screen layer costs a few passes over memory instead of a few cycles a
// pixel. Glyphs stay a pixel at a time: their rows are too short for vectors to pay.
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
using Lanes32 = std::uint16_t __attribute__((vector_size(64)));
// ThreadSanitizer cannot run a clone's chooser: the loader calls it before the sanitizer's runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define RENDER_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define RENDER_VECTOR_CLONES
#endif

// One weight for a whole run: the paint's share of each channel (channel × weight + 128) is computed
// once, and every byte becomes (paint share + under × (256 − weight)) / 256; the alpha byte stays 255.
RENDER_VECTOR_CLONES void BlendRun(Word* p, int count, std::uint32_t paintWord, unsigned weight) {
  std::uint8_t paint[4];
  std::memcpy(paint, &paintWord, 4);
  const auto rest = static_cast<std::uint16_t>(256 - weight);
  Lanes32 share;
  for (int i = 0; i < 32; ++i)
    share[i] = static_cast<std::uint16_t>(paint[i % 4] * weight + 128);
  auto* bytes = reinterpret_cast<std::uint8_t*>(p);
  const std::size_t total = static_cast<std::size_t>(count) * 4;
  std::size_t at = 0;
  for (; at + 32 <= total; at += 32) {
    Bytes32 under;
    std::memcpy(&under, bytes + at, 32);
    const Lanes32 mixed = (__builtin_convertvector(under, Lanes32) * rest + share) >> 8;
    const Bytes32 out = __builtin_convertvector(mixed, Bytes32);
    std::memcpy(bytes + at, &out, 32);
  }
  for (; at < total; ++at)
    bytes[at] = static_cast<std::uint8_t>((bytes[at] * rest + share[at % 4]) >> 8);
}

// `count` pixels of one opaque colour: whole vectors of the pattern, then the rest one pixel at a time.
RENDER_VECTOR_CLONES void FillRun(Word* p, std::size_t count, std::uint32_t word) {
  Bytes32 pattern;
  for (int i = 0; i < 32; i += 4)
    std::memcpy(reinterpret_cast<std::uint8_t*>(&pattern) + i, &word, 4);
  auto* bytes = reinterpret_cast<std::uint8_t*>(p);
  std::size_t at = 0;
  for (; at + 8 <= count; at += 8)
    std::memcpy(bytes + at * 4, &pattern, 32);
  for (; at < count; ++at)
    p[at] = word;
}

// A byte of alpha or coverage (0..255) as a weight (0..256), rounded.
constexpr std::array<std::uint16_t, 256> kWeightOfByte = [] {
  std::array<std::uint16_t, 256> table{};
  for (unsigned a = 0; a < 256; ++a)
    table[a] = static_cast<std::uint16_t>((a * 256 + 127) / 255);
  return table;
}();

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
  FillRun(reinterpret_cast<Word*>(pixels_.data()), pixels_.size() / 4, PaintOf(background).word);
}

void Canvas::Blend(int x, int y, glm::vec4 color, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const unsigned weight = ToWeight(std::clamp(color.a, 0.0f, 1.0f) * std::clamp(coverage, 0.0f, 1.0f));
  if (weight == 0) return;
  const Paint paint = PaintOf(color);
  Word* p = reinterpret_cast<Word*>(Row(y)) + x;
  *p = Over(*p, paint.LowLanes(), paint.HighLanes(), weight);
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
  const unsigned weight = ToWeight(color.a);
  if (weight == 0) return;
  const Paint paint = PaintOf(color);
  for (int y = y0; y < y1; ++y) {
    Word* p = reinterpret_cast<Word*>(Row(y)) + x0;
    if (weight == 256)
      FillRun(p, static_cast<std::size_t>(x1 - x0), paint.word);
    else
      BlendRun(p, x1 - x0, paint.word, weight);
  }
}

void Canvas::BlendMask(int left, int top, int width, int height, const std::uint8_t* coverage, int stride,
                       glm::vec4 color) {
  const unsigned alpha = ToWeight(color.a);
  if (alpha == 0 || width <= 0 || height <= 0) return;
  // Clipped in 64 bits: a glyph far off the canvas must not overflow the sums.
  const int x0 = static_cast<int>(std::max<long long>(left, 0));
  const int y0 = static_cast<int>(std::max<long long>(top, 0));
  const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(left) + width, width_));
  const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(top) + height, height_));
  if (x0 >= x1 || y0 >= y1) return;
  const Paint paint = PaintOf(color);
  const std::uint32_t low = paint.LowLanes(), high = paint.HighLanes();
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* mask = coverage + static_cast<std::ptrdiff_t>(y - top) * stride + (x0 - left);
    Word* p = reinterpret_cast<Word*>(Row(y)) + x0;
    for (int x = 0; x < x1 - x0; ++x) {
      if (const std::uint8_t c = mask[x]) p[x] = Over(p[x], low, high, (kWeightOfByte[c] * alpha + 128) >> 8);
    }
  }
}

void Canvas::FillSegment(glm::dvec2 a, glm::dvec2 b, double radius, glm::vec4 color, double inner) {
  const unsigned weight = ToWeight(color.a);
  if (weight == 0 || !(radius >= 0) || !std::isfinite(radius)) return;
  // Clamped first, as rectangle edges are: a segment far off the canvas must not overflow the conversion.
  const auto edge = [](double v) { return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6)); };
  const int x0 = std::max(edge(std::floor(std::min(a.x, b.x) - radius)), 0);
  const int x1 = std::min(edge(std::ceil(std::max(a.x, b.x) + radius)), width_ - 1);
  const int y0 = std::max(edge(std::floor(std::min(a.y, b.y) - radius)), 0);
  const int y1 = std::min(edge(std::ceil(std::max(a.y, b.y) + radius)), height_ - 1);
  const Paint paint = PaintOf(color);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  for (int y = y0; y <= y1; ++y) {
    Word* row = reinterpret_cast<Word*>(Row(y));
    for (int x = x0; x <= x1; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double t =
          length2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
      const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
      const double d2 = ex * ex + ey * ey;
      if (d2 <= radius * radius && d2 >= inner * inner)
        row[x] = weight == 256 ? paint.word : Over(row[x], paint.LowLanes(), paint.HighLanes(), weight);
    }
  }
}

void Canvas::DrawTexture(const PixelRect& target, const engine::Texture& texture, engine::SpriteRect source,
                         glm::vec4 tint) {
  int x0, y0, x1, y1;
  if (!Bounds(target, x0, y0, x1, y1) || !(source.width > 0 && source.height > 0)) return;
  const float scaleX = source.width / target.width;
  const float scaleY = source.height / target.height;
  // The texel column of every pixel column, found once for all rows; -1 where it lies outside the
  // texture (a sprite rectangle larger than its texture shows nothing there).
  const int lastX = static_cast<int>(std::ceil(source.x + source.width)) - 1;
  const int lastY = static_cast<int>(std::ceil(source.y + source.height)) - 1;
  std::vector<int> texelXs(static_cast<std::size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    const float u = source.x + (static_cast<float>(x) + 0.5f - target.x) * scaleX;
    const int texelX = std::clamp(static_cast<int>(std::floor(u)), static_cast<int>(source.x), lastX);
    texelXs[x - x0] = texelX >= 0 && texelX < texture.Width() ? texelX : -1;
  }
  const std::uint8_t tintBytes[4] = {ToByte(tint.r), ToByte(tint.g), ToByte(tint.b), ToByte(tint.a)};
  const bool plain = tintBytes[0] == 255 && tintBytes[1] == 255 && tintBytes[2] == 255 && tintBytes[3] == 255;
  const Word* texels = reinterpret_cast<const Word*>(texture.Pixels().data());
  // With nearest texels, an untinted row of opaque texels depends on its texel row alone: a stretched
  // image repeats it for the rows that share that texel row, as one copy each.
  int copiedTexelY = -1;
  const Word* copied = nullptr;
  for (int y = y0; y < y1; ++y) {
    const float v = source.y + (static_cast<float>(y) + 0.5f - target.y) * scaleY;
    const int texelY = std::clamp(static_cast<int>(std::floor(v)), static_cast<int>(source.y), lastY);
    if (texelY < 0 || texelY >= texture.Height()) continue;
    const Word* texelRow = texels + static_cast<std::size_t>(texelY) * texture.Width();
    Word* p = reinterpret_cast<Word*>(Row(y)) + x0;
    if (copied && texelY == copiedTexelY) {
      std::memcpy(p, copied, static_cast<std::size_t>(x1 - x0) * 4);
      continue;
    }
    bool opaqueRow = plain;
    for (int i = 0; i < x1 - x0; ++i) {
      if (texelXs[i] < 0) {
        opaqueRow = false;
        continue;
      }
      std::uint8_t texel[4];
      std::memcpy(texel, &texelRow[texelXs[i]], 4);
      if (!plain) {
        for (int c = 0; c < 4; ++c)
          texel[c] = static_cast<std::uint8_t>((texel[c] * tintBytes[c] + 127) / 255);
      }
      if (texel[3] == 255) {
        p[i] = Pack(texel[0], texel[1], texel[2], 255);
      } else {
        opaqueRow = false;
        if (texel[3] != 0) {
          const std::uint32_t colour = Pack(texel[0], texel[1], texel[2], 255);
          p[i] = Over(p[i], colour & kLanes, (colour >> 8) & kLanes, kWeightOfByte[texel[3]]);
        }
      }
    }
    copiedTexelY = opaqueRow ? texelY : -1;
    copied = opaqueRow ? p : nullptr;
  }
}

}  // namespace render

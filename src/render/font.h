#pragma once
// A TrueType font (stb_truetype) and the drawing of a UI text with it, as the engine's Text shows one:
// from the top-left corner of its rectangle, `fontSize` pixels per em, lines broken at "\n" and wrapped
// at word boundaries where they would pass the rectangle's right edge, lines below the rectangle's
// bottom left out (the first line always shows). Each glyph's coverage is blended in the text's colour,
// its alpha included.
//
// Rich-text tags (<b>, <i>, <size=..>, <color=..> and their ends) take no room; a <color=#RRGGBB> or
// <color=#RRGGBBAA> tag colours the text up to its </color>. Characters the font lacks show its
// missing-glyph box.
//
// Glyph bitmaps are kept once made (per glyph and size), so drawing the same texts frame after frame
// rasterises each glyph once.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "render/canvas.h"

namespace render {

class Font {
 public:
  // Where Debian's fonts-dejavu-core puts the font the pictures use unless told otherwise.
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // Font files above this size are refused before they are read.
  static constexpr std::uint64_t kMaxFileBytes = 64u << 20;

  // The font in `path`; nullptr with an error line naming the file (and, for a missing file, the package
  // that provides the default one) when it cannot be read or is not a TrueType font.
  static std::unique_ptr<Font> Load(const std::filesystem::path& path);
  ~Font();

  // Draws `text` in `rect` of `canvas` at `fontSize` pixels (sizes are clamped to 1..512).
  void DrawText(Canvas& canvas, const PixelRect& rect, std::string_view text, int fontSize,
                glm::vec4 color) const;
  // Distance from one baseline to the next at `fontSize` pixels.
  float LineHeight(int fontSize) const;

 private:
  struct Impl;
  struct Glyph {
    int width = 0, height = 0, left = 0, top = 0;  // the bitmap and its offset from the pen on the baseline
    std::vector<std::uint8_t> coverage;
  };
  explicit Font(std::unique_ptr<Impl> impl);
  const Glyph& GlyphFor(int glyphIndex, int fontSize) const;

  std::unique_ptr<Impl> impl_;
  // By (glyph index, size); emptied when it reaches kMaxCachedGlyphs, so that texts cycling through many
  // sizes cannot make it grow without end.
  static constexpr std::size_t kMaxCachedGlyphs = 4096;
  mutable std::map<std::pair<int, int>, Glyph> glyphs_;
};

}  // namespace render

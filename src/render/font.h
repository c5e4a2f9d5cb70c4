#pragma once
// A TrueType or OpenType font read with FreeType, and the drawing of a UI text with it, as the engine's
// Text shows one: from the top-left corner of its rectangle, `fontSize` pixels per em, lines broken at
// "\n" and wrapped at word boundaries where they would pass the rectangle's right edge, lines below the
// rectangle's bottom left out (the first line always shows). Glyphs are hinted and pairs kerned by the
// font's own tables; each glyph's coverage is blended in the text's colour, its alpha included.
//
// Rich-text tags (<b>, <i>, <size=..>, <color=..> and their ends) take no room; a <color=#RRGGBB> or
// <color=#RRGGBBAA> tag colours the text up to its </color>. Characters the font lacks show its
// missing-glyph box.
//
// A font file may come from anywhere (a setting, a download), so loading refuses what FreeType cannot
// read safely: a file over kMaxFileBytes, one that is no TrueType/OpenType file, a table directory
// naming bytes past the file's end (a cut file), a face without outlines or a Unicode map, or one whose
// first glyphs do not load. A glyph that fails to load later, or whose bitmap would pass kMaxGlyphSide
// pixels a side, shows nothing. Glyph bitmaps are kept once made (per glyph and size), within
// kMaxCachedBytes, so drawing the same texts frame after frame rasterises each glyph once.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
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
  // Sizes are clamped to 1..kMaxSize pixels per em; a glyph bitmap wider or taller than kMaxGlyphSide
  // is not made (a damaged outline could ask for gigabytes).
  static constexpr int kMaxSize = 512;
  static constexpr int kMaxGlyphSide = 4 * kMaxSize;
  static constexpr std::size_t kMaxCachedBytes = 32u << 20;

  // The font in `path`; nullptr with an error line naming the file (and, for a missing file, the package
  // that provides the default one) when it cannot be read or is refused (above).
  static std::unique_ptr<Font> Load(const std::filesystem::path& path);
  // The same for a font already in memory; `name` names it in the error line.
  static std::unique_ptr<Font> FromBytes(std::vector<std::uint8_t> bytes, std::string_view name);
  ~Font();

  // Draws `text` in `rect` of `canvas` at `fontSize` pixels (sizes are clamped to 1..kMaxSize).
  void DrawText(Canvas& canvas, const PixelRect& rect, std::string_view text, int fontSize,
                glm::vec4 color) const;
  // Distance from one baseline to the next at `fontSize` pixels.
  float LineHeight(int fontSize) const;

 private:
  struct Impl;
  struct Glyph {
    int width = 0, height = 0;  // the bitmap
    int left = 0, top = 0;      // its top-left corner from the pen on the baseline, y downwards
    float advance = 0;          // the hinted advance, in pixels
    std::vector<std::uint8_t> coverage;
  };
  explicit Font(std::unique_ptr<Impl> impl);
  const Glyph& GlyphFor(unsigned glyphIndex, int fontSize) const;

  std::unique_ptr<Impl> impl_;
  // By (glyph index, size); emptied when it holds kMaxCachedBytes of bitmaps or 4096 glyphs, so that
  // texts cycling through many sizes cannot make it grow without end.
  static constexpr std::size_t kMaxCachedGlyphs = 4096;
  mutable std::map<std::pair<unsigned, int>, Glyph> glyphs_;
  mutable std::size_t cachedBytes_ = 0;
};

}  // namespace render

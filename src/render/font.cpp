#include "render/font.h"

#include <stb_truetype.h>  // the implementation is in the stb library; it must not be compiled in here

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/file_io.h"
#include "engine/log.h"

namespace render {

struct Font::Impl {
  std::vector<std::uint8_t> data;  // stb_truetype reads the font in place: kept for the font's life
  stbtt_fontinfo info{};
};

namespace {

constexpr int kMinSize = 1;
constexpr int kMaxSize = 512;

struct Character {
  int codepoint;
  glm::vec4 color;
};

// One UTF-8 sequence from `text` at `at` (moved past it); U+FFFD for a broken one.
int DecodeUtf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  int codepoint = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    codepoint = (codepoint << 6) | (byte(at + i) & 0x3F);
  }
  at += length;
  return codepoint;
}

std::optional<glm::vec4> HexColour(std::string_view hex) {
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  glm::vec4 colour{1.0f};
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (char c : hex.substr(i, 2)) {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    colour[static_cast<int>(i / 2)] = static_cast<float>(value) / 255.0f;
  }
  return colour;
}

// The characters of `text` with their colours, rich-text tags taken out (a tag the text system does not
// know stays as it is written).
std::vector<Character> Characters(std::string_view text, glm::vec4 color) {
  std::vector<Character> characters;
  std::vector<glm::vec4> colours{color};
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '<') {
      const std::size_t close = text.find('>', at);
      if (close != std::string_view::npos) {
        const std::string_view tag = text.substr(at + 1, close - at - 1);
        bool known = tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/size" ||
                     tag.starts_with("size=");
        if (tag.starts_with("color=")) {
          std::string_view value = tag.substr(6);
          if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
          if (auto colour = value.starts_with('#') ? HexColour(value.substr(1)) : std::nullopt) {
            // The tag's alpha is multiplied by the text's own, so a fading text fades its coloured words.
            colours.push_back({colour->r, colour->g, colour->b, colour->a * color.a});
            known = true;
          }
        } else if (tag == "/color") {
          if (colours.size() > 1) colours.pop_back();
          known = true;
        }
        if (known) {
          at = close + 1;
          continue;
        }
      }
    }
    characters.push_back({DecodeUtf8(text, at), colours.back()});
  }
  return characters;
}

// A TrueType or OpenType file (or collection) starts with one of these tags, before a table directory
// of at least 12 bytes.
bool LooksLikeTrueType(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 12) return false;
  const std::string_view tag(reinterpret_cast<const char*>(bytes.data()), 4);
  return tag == std::string_view("\0\1\0\0", 4) || tag == "true" || tag == "OTTO" || tag == "ttcf";
}

}  // namespace

std::unique_ptr<Font> Font::Load(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    if (path == kDefaultPath)
      engine::log::Error(
          "render: the font {} is missing: install the package fonts-dejavu-core "
          "(scripts/setup.sh does), or name a TrueType font file with --render-font",
          path.string());
    else
      engine::log::Error("render: the font {} is missing", path.string());
    return nullptr;
  }
  std::string reason;
  auto bytes = engine::ReadFileBytesBounded(path, kMaxFileBytes, reason);
  if (!bytes) {
    engine::log::Error("render: the font {} cannot be read: {}", path.string(), reason);
    return nullptr;
  }
  // stb_truetype trusts the file it is given (it is the user's own font, not outside input); the check
  // keeps a file of another kind from reaching it.
  if (!LooksLikeTrueType(*bytes)) {
    engine::log::Error("render: {} is not a TrueType font", path.string());
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->data = std::move(*bytes);
  const int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
    engine::log::Error("render: {} is not a TrueType font", path.string());
    return nullptr;
  }
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

float Font::LineHeight(int fontSize) const {
  int ascent, descent, lineGap;
  stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &lineGap);
  const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, std::clamp(fontSize, kMinSize, kMaxSize));
  return static_cast<float>(ascent - descent + lineGap) * scale;
}

const Font::Glyph& Font::GlyphFor(int glyphIndex, int fontSize) const {
  if (glyphs_.size() >= kMaxCachedGlyphs && !glyphs_.contains({glyphIndex, fontSize})) glyphs_.clear();
  auto [at, added] = glyphs_.try_emplace({glyphIndex, fontSize});
  if (!added) return at->second;
  const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, fontSize);
  Glyph& glyph = at->second;
  unsigned char* bitmap = stbtt_GetGlyphBitmap(&impl_->info, scale, scale, glyphIndex, &glyph.width,
                                               &glyph.height, &glyph.left, &glyph.top);
  if (bitmap) {
    glyph.coverage.assign(bitmap, bitmap + static_cast<std::size_t>(glyph.width) * glyph.height);
    stbtt_FreeBitmap(bitmap, nullptr);
  } else {
    glyph.width = glyph.height = 0;  // a space, or a glyph without outline
  }
  return glyph;
}

namespace {

struct PlacedGlyph {
  int glyph;
  float x;  // pen position from the line's start
  glm::vec4 color;
};
using Line = std::vector<PlacedGlyph>;

// Breaks `characters` into lines no wider than `width` (a word longer than a line is cut where it
// passes the edge); advances come from `advance(previousGlyph, glyph)`.
template <class Advance>
std::vector<Line> BreakLines(const std::vector<Character>& characters, const stbtt_fontinfo& info,
                             float width, Advance&& advance) {
  std::vector<Line> lines;
  Line line;
  float pen = 0;
  int lastSpace = -1;  // index in `line` of its last space: where it may be wrapped
  int previous = 0;
  const auto finish = [&] {
    lines.push_back(std::move(line));
    line.clear();
    pen = 0;
    lastSpace = -1;
  };
  for (Character c : characters) {
    if (c.codepoint == '\n') {
      finish();
      previous = 0;
      continue;
    }
    if (c.codepoint == '\t') c.codepoint = ' ';
    if (c.codepoint < 0x20 || c.codepoint == 0x7F) continue;  // "\r" and the other controls show nothing
    const int glyph = stbtt_FindGlyphIndex(&info, c.codepoint);
    const float step = advance(previous, glyph);
    previous = glyph;
    if (c.codepoint == ' ') {
      lastSpace = static_cast<int>(line.size());
      line.push_back({glyph, pen, c.color});
      pen += step;
      continue;
    }
    if (pen + step > width && !line.empty()) {
      if (lastSpace >= 0) {
        Line rest(line.begin() + lastSpace + 1, line.end());
        line.resize(lastSpace);
        const float start = rest.empty() ? pen : rest.front().x;
        const float restPen = pen - start;
        finish();
        for (PlacedGlyph& g : rest)
          g.x -= start;
        line = std::move(rest);
        pen = restPen;
      } else {
        finish();
      }
    }
    line.push_back({glyph, pen, c.color});
    pen += step;
  }
  lines.push_back(std::move(line));
  return lines;
}

}  // namespace

void Font::DrawText(Canvas& canvas, const PixelRect& rect, std::string_view text, int fontSize,
                    glm::vec4 color) const {
  if (!(rect.width > 0 && rect.height > 0) || text.empty()) return;
  fontSize = std::clamp(fontSize, kMinSize, kMaxSize);
  const stbtt_fontinfo& info = impl_->info;
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, fontSize);
  const auto advance = [&](int previous, int glyph) {
    int width, bearing;
    stbtt_GetGlyphHMetrics(&info, glyph, &width, &bearing);
    const int kern = previous ? stbtt_GetGlyphKernAdvance(&info, previous, glyph) : 0;
    return static_cast<float>(width + kern) * scale;
  };
  const std::vector<Line> lines = BreakLines(Characters(text, color), info, rect.width, advance);

  int ascent, descent, lineGap;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  const float lineHeight = LineHeight(fontSize);
  const float glyphHeight = static_cast<float>(ascent - descent) * scale;
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const float top = static_cast<float>(row) * lineHeight;
    if ((row > 0 && top + glyphHeight > rect.height) || rect.y + top > static_cast<float>(canvas.Height()))
      break;
    const int baseline = static_cast<int>(std::lround(rect.y + top + static_cast<float>(ascent) * scale));
    for (const PlacedGlyph& placed : lines[row]) {
      const Glyph& glyph = GlyphFor(placed.glyph, fontSize);
      const int left = static_cast<int>(std::lround(rect.x + placed.x)) + glyph.left;
      const int up = baseline + glyph.top;
      for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x)
          if (const std::uint8_t c = glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x])
            canvas.Blend(left + x, up + y, placed.color, static_cast<float>(c) / 255.0f);
    }
  }
}

}  // namespace render

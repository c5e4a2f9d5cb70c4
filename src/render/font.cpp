#include "render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/file_io.h"
#include "engine/log.h"

namespace render {

struct Font::Impl {
  std::vector<std::uint8_t> data;  // FreeType reads the font in place: kept for the face's life
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int size = 0;  // the pixel size the face is set to, 0 before the first

  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  // Sets the face to `pixels` per em when it is not already; false when FreeType refuses the size.
  bool SetSize(int pixels) {
    if (size == pixels) return true;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) return false;
    size = pixels;
    return true;
  }
};

namespace {

constexpr int kMinSize = 1;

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

std::uint32_t BigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i)
    value = (value << 8) | bytes[at + i];
  return value;
}

// Why the table directory of the collection's first font (or the file's only one) names bytes the file
// does not hold; empty when every table lies inside the file. A font cut short (a broken download) is
// refused here, before FreeType reads its tables lazily one glyph at a time.
std::string TableDirectoryProblem(const std::vector<std::uint8_t>& bytes) {
  std::size_t font = 0;
  if (std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) == "ttcf") {
    if (bytes.size() < 16 || BigEndian(bytes, 8, 4) == 0) return "its collection header is cut short";
    font = BigEndian(bytes, 12, 4);
    if (font > bytes.size() || bytes.size() - font < 12) return "its first font lies past the file's end";
  }
  const std::size_t tables = BigEndian(bytes, font + 4, 2);
  if (tables == 0) return "it has no tables";
  if ((bytes.size() - font - 12) / 16 < tables) return "its table directory ends past the file's end";
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = font + 12 + 16 * i;
    const std::uint64_t offset = BigEndian(bytes, record + 8, 4);
    const std::uint64_t length = BigEndian(bytes, record + 12, 4);
    if (offset + length > bytes.size()) {
      std::string tag;
      for (int c = 0; c < 4; ++c) {
        const char ch = static_cast<char>(bytes[record + c]);
        tag += ch >= 0x20 && ch < 0x7F ? ch : '?';
      }
      return "its table '" + tag + "' ends past the file's end (" + std::to_string(offset + length) + " of " +
             std::to_string(bytes.size()) + " bytes)";
    }
  }
  return {};
}

// 26.6 fixed point (FreeType's unit for hinted metrics) to pixels.
float Pixels(FT_Pos value) {
  return static_cast<float>(value) / 64.0f;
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
  return FromBytes(std::move(*bytes), path.string());
}

std::unique_ptr<Font> Font::FromBytes(std::vector<std::uint8_t> bytes, std::string_view name) {
  if (bytes.size() > kMaxFileBytes || !LooksLikeTrueType(bytes)) {
    engine::log::Error("render: {} is not a TrueType font", name);
    return nullptr;
  }
  const auto damaged = [&](const std::string& why) {
    engine::log::Error("render: the font {} is damaged: {}", name, why);
    return nullptr;
  };
  if (const std::string problem = TableDirectoryProblem(bytes); !problem.empty()) return damaged(problem);
  auto impl = std::make_unique<Impl>();
  impl->data = std::move(bytes);
  if (FT_Init_FreeType(&impl->library) != 0) {
    engine::log::Error("render: the font engine cannot start");
    return nullptr;
  }
  if (const FT_Error code = FT_New_Memory_Face(impl->library, impl->data.data(),
                                               static_cast<FT_Long>(impl->data.size()), 0, &impl->face))
    return damaged("FreeType cannot read it (error " + std::to_string(code) + ")");
  if (!FT_IS_SCALABLE(impl->face)) return damaged("it has no outlines");
  if (FT_Select_Charmap(impl->face, FT_ENCODING_UNICODE) != 0)
    return damaged("it has no Unicode character map");
  // The missing-glyph box and a capital must load: a face whose outlines are garbage fails here, once,
  // instead of on every text.
  if (!impl->SetSize(16) || FT_Load_Glyph(impl->face, 0, FT_LOAD_DEFAULT) != 0 ||
      FT_Load_Char(impl->face, 'H', FT_LOAD_DEFAULT) != 0)
    return damaged("its glyphs cannot be loaded");
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

float Font::LineHeight(int fontSize) const {
  if (!impl_->SetSize(std::clamp(fontSize, kMinSize, kMaxSize))) return 0;
  return Pixels(impl_->face->size->metrics.height);
}

const Font::Glyph& Font::GlyphFor(unsigned glyphIndex, int fontSize) const {
  if ((glyphs_.size() >= kMaxCachedGlyphs || cachedBytes_ >= kMaxCachedBytes) &&
      !glyphs_.contains({glyphIndex, fontSize})) {
    glyphs_.clear();
    cachedBytes_ = 0;
  }
  auto [at, added] = glyphs_.try_emplace({glyphIndex, fontSize});
  Glyph& glyph = at->second;
  if (!added) return glyph;
  FT_Face face = impl_->face;
  if (!impl_->SetSize(fontSize) || FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT) != 0) return glyph;
  FT_GlyphSlot slot = face->glyph;
  glyph.advance = Pixels(slot->advance.x);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // The bitmap's size follows from the outline's box: refused before FreeType allocates it.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    const long long side = std::max<long long>(static_cast<long long>(box.xMax) - box.xMin,
                                               static_cast<long long>(box.yMax) - box.yMin);
    if (side / 64 > kMaxGlyphSide) return glyph;
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0 ||
      bitmap.width > static_cast<unsigned>(kMaxGlyphSide) ||
      bitmap.rows > static_cast<unsigned>(kMaxGlyphSide))
    return glyph;  // a space, or nothing this renderer can show
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.left = slot->bitmap_left;
  glyph.top = -slot->bitmap_top;
  glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
  for (int y = 0; y < glyph.height; ++y) {
    // A negative pitch stores the rows from the bottom.
    const std::ptrdiff_t row = bitmap.pitch >= 0 ? y : glyph.height - 1 - y;
    const unsigned char* from = bitmap.buffer + row * std::abs(bitmap.pitch);
    std::copy(from, from + glyph.width,
              glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
  }
  cachedBytes_ += glyph.coverage.size();
  return glyph;
}

namespace {

struct PlacedGlyph {
  unsigned glyph;
  float x;  // pen position from the line's start
  glm::vec4 color;
};
using Line = std::vector<PlacedGlyph>;

// Breaks `characters` into lines no wider than `width` (a word longer than a line is cut where it
// passes the edge); glyphs come from `glyphOf(codepoint)`, advances from `advance(glyph)` and the
// kerning of a pair, which moves its second glyph, from `kerning(previousGlyph, glyph)`.
template <class GlyphOf, class Advance, class Kerning>
std::vector<Line> BreakLines(const std::vector<Character>& characters, float width, GlyphOf&& glyphOf,
                             Advance&& advance, Kerning&& kerning) {
  std::vector<Line> lines;
  Line line;
  float pen = 0;
  int lastSpace = -1;  // index in `line` of its last space: where it may be wrapped
  unsigned previous = 0;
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
    const unsigned glyph = glyphOf(c.codepoint);
    if (previous) pen += kerning(previous, glyph);
    const float step = advance(glyph);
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
  FT_Face face = impl_->face;
  if (!impl_->SetSize(fontSize)) return;
  const bool kerned = FT_HAS_KERNING(face);
  const auto glyphOf = [&](int codepoint) {
    return FT_Get_Char_Index(face, static_cast<FT_ULong>(codepoint));
  };
  // The pen moves by each glyph's hinted advance; a kerned pair moves its second glyph by the grid-fitted
  // amount of the font's table.
  const auto advance = [&](unsigned glyph) { return GlyphFor(glyph, fontSize).advance; };
  const auto kerning = [&](unsigned previous, unsigned glyph) {
    FT_Vector kern{};
    if (!kerned || !impl_->SetSize(fontSize) ||
        FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern) != 0)
      return 0.0f;
    return Pixels(kern.x);
  };
  const std::vector<Line> lines = BreakLines(Characters(text, color), rect.width, glyphOf, advance, kerning);

  impl_->SetSize(fontSize);
  const float ascent = Pixels(face->size->metrics.ascender);
  const float lineHeight = Pixels(face->size->metrics.height);
  const float glyphHeight = ascent - Pixels(face->size->metrics.descender);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const float top = static_cast<float>(row) * lineHeight;
    if ((row > 0 && top + glyphHeight > rect.height) || rect.y + top > static_cast<float>(canvas.Height()))
      break;
    const long baseline = std::lround(std::clamp(rect.y + top + ascent, -1.0e6f, 1.0e6f));
    for (const PlacedGlyph& placed : lines[row]) {
      const Glyph& glyph = GlyphFor(placed.glyph, fontSize);
      if (glyph.coverage.empty()) continue;
      const long left = std::lround(std::clamp(rect.x + placed.x, -1.0e6f, 1.0e6f)) + glyph.left;
      canvas.BlendMask(static_cast<int>(left), static_cast<int>(baseline + glyph.top), glyph.width,
                       glyph.height, glyph.coverage.data(), glyph.width, placed.color);
    }
  }
}

}  // namespace render

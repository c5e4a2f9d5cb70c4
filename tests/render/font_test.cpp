// Fonts from outside: damaged files are refused with one clear error line, before FreeType reads them;
// a good font draws with its kerning pairs. The small box font of the fuzz corpus (made by
// fuzz/make_font_seeds.py) has known metrics: 1000 units per em, every advance 600 units, A and V boxes
// from 20 to 580, and the pair "AV" kerned by -80 units.

#include "render/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/log.h"

namespace {

using engine::LogLevel;

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::string error;
  auto bytes = engine::ReadFileBytesBounded(path, render::Font::kMaxFileBytes, error);
  EXPECT_TRUE(bytes) << error;
  return bytes ? *bytes : std::vector<std::uint8_t>{};
}

void PutBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i, value >>= 8)
    bytes[at + i] = static_cast<std::uint8_t>(value & 0xFF);
}

TEST(FontTest, DamagedFontsAreRefusedWithTheReason) {
  const std::vector<std::uint8_t> dejavu = Bytes(render::Font::kDefaultPath);
  ASSERT_EQ(dejavu.size(), 759720u) << "the table offsets below are those of Debian's DejaVuSans.ttf";
  const auto cut = [&](std::size_t size) {
    return std::vector<std::uint8_t>(dejavu.begin(), dejavu.begin() + size);
  };
  const auto changed = [&](std::size_t at, std::uint32_t value, int count) {
    std::vector<std::uint8_t> bytes = dejavu;
    PutBigEndian(bytes, at, value, count);
    return bytes;
  };
  std::vector<std::uint8_t> collection = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0x40, 0};
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string error;
  } cases[] = {
      {"cut inside a table", cut(20000),
       "the font f is damaged: its table 'GPOS' ends past the file's end (41606 of 20000 bytes)"},
      {"cut inside the directory", cut(100),
       "the font f is damaged: its table directory ends past the file's end"},
      {"no tables", changed(4, 0, 2), "the font f is damaged: it has no tables"},
      // The 'glyf' record (11th) with a length that passes 32 bits when added to its offset.
      {"a length past 4 GiB", changed(12 + 16 * 10 + 12, 0xFFFFFFFF, 4),
       "the font f is damaged: its table 'glyf' ends past the file's end (4295023943 of 759720 bytes)"},
      {"a collection whose font lies outside", collection,
       "the font f is damaged: its first font lies past the file's end"},
      {"too short to be a font", cut(11), "f is not a TrueType font"},
      {"another kind of file", std::vector<std::uint8_t>(64, 'x'), "f is not a TrueType font"},
  };
  for (const auto& c : cases) {
    engine::LogCapture log;
    EXPECT_EQ(render::Font::FromBytes(c.bytes, "f"), nullptr) << c.what;
    EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{"render: " + c.error}) << c.what;
  }
}

TEST(FontTest, TablesWhoseContentFreeTypeRefusesAreADamagedFont) {
  // Every table in place, but the font header and the character map are zeroes.
  std::vector<std::uint8_t> bytes = Bytes(render::Font::kDefaultPath);
  std::memset(bytes.data() + 614156, 0, 54);   // 'head'
  std::memset(bytes.data() + 48896, 0, 7056);  // 'cmap'
  engine::LogCapture log;
  EXPECT_EQ(render::Font::FromBytes(bytes, "f"), nullptr);
  const std::vector<std::string> errors = log.Texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("render: the font f is damaged: ")) << errors[0];
}

// The rightmost pixel column that `text` inks.
int RightEdge(const render::Font& font, const char* text) {
  render::Canvas canvas(300, 120);
  font.DrawText(canvas, {0, 0, 300, 120}, text, 100, {1, 1, 1, 1});
  int right = -1;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x)
      if (canvas.Pixel(x, y).r > 127) right = std::max(right, x);
  return right;
}

TEST(FontTest, PairsAreKernedAndLinesFollowTheFontsMetrics) {
  const auto font = render::Font::FromBytes(Bytes(CLIENT_SOURCE_DIR "/fuzz/corpus/font/boxes.ttf"), "boxes");
  ASSERT_NE(font, nullptr);
  // At 100 pixels an em: the second A's box ends at 60 + 58 pixels; the V of the kerned pair 8 pixels
  // earlier.
  EXPECT_EQ(RightEdge(*font, "AA"), 117);
  EXPECT_EQ(RightEdge(*font, "AV"), 109);
  EXPECT_EQ(RightEdge(*font, "VA"), 117);          // only the pair the table names
  EXPECT_FLOAT_EQ(font->LineHeight(100), 100.0f);  // ascender 800 and descender -200 units

  // The real font kerns its pairs too: "AV" ends before "AA" does, though V is no narrower than A.
  const auto dejavu = render::Font::Load(render::Font::kDefaultPath);
  ASSERT_NE(dejavu, nullptr);
  EXPECT_LT(RightEdge(*dejavu, "AV"), RightEdge(*dejavu, "AA"));
}

}  // namespace

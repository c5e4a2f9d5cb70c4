// A font file as `run --render-font` reads one: loaded, and when it loads, a text with a kerned pair,
// a wrapped line, a missing character and rich-text tags drawn at a small and a large size.
#include <vector>

#include "render/canvas.h"
#include "render/font.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Prepare();
  std::unique_ptr<render::Font> font =
      render::Font::FromBytes(std::vector<std::uint8_t>(data, data + size), "fuzz");
  if (!font) return 0;
  render::Canvas canvas(96, 48);
  for (const int fontSize : {9, 120}) {
    font->DrawText(canvas, {2, 2, 90, 44}, "HAVA H\xE2\x82\xAC <color=#FF8000>AV</color>\nA", fontSize,
                   {1, 1, 1, 0.8f});
    (void)font->LineHeight(fontSize);
  }
  return 0;
}

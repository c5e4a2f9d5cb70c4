#pragma once
// Pictures as PNG files (stb_image_write). The same canvas always gives the same bytes.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "render/canvas.h"

namespace render {

// The canvas as a PNG image (8-bit RGB: the canvas is opaque).
std::vector<std::uint8_t> EncodePng(const Canvas& canvas);
// Writes EncodePng(canvas) to `path` atomically; false with an error line when it cannot.
bool WritePng(const std::filesystem::path& path, const Canvas& canvas);

}  // namespace render

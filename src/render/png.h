#pragma once
// Pictures as PNG files (stb_image_write). The same canvas always gives the same bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "render/canvas.h"

namespace render {

// The canvas as a PNG image (8-bit RGB: the canvas is opaque).
std::vector<std::uint8_t> EncodePng(const Canvas& canvas);
// Writes EncodePng(canvas) to `path` atomically (missing folders are made); false with `error` naming
// the file and the reason when it cannot.
bool WritePng(const std::filesystem::path& path, const Canvas& canvas, std::string& error);
// The same, logging the error.
bool WritePng(const std::filesystem::path& path, const Canvas& canvas);

}  // namespace render

/*
 * Encodes a canvas in memory and then hands the complete bytes to the atomic file write, so an
 * encoding failure never touches the target path. Both WritePng overloads follow the same steps
 * and differ only in whether the error is returned or logged.
 */
#include "render/png.h"

#include <stb_image_write.h>  // the implementation is in the stb library; it must not be compiled in here

#include <string_view>

#include "engine/file_io.h"
#include "engine/log.h"

namespace render {

std::vector<std::uint8_t> EncodePng(const Canvas& canvas) {
  std::vector<std::uint8_t> rgb;
  // Four bytes a pixel become three, dropping alpha: 960 × 540 shrinks from 2,073,600 to 1,555,200
  // bytes.
  rgb.reserve(canvas.Pixels().size() / 4 * 3);
  for (std::size_t i = 0; i < canvas.Pixels().size(); i += 4)
    rgb.insert(rgb.end(), canvas.Pixels().begin() + i, canvas.Pixels().begin() + i + 3);
  std::vector<std::uint8_t> bytes;
  // It captures nothing so that it converts to the C callback stb expects; the output vector
  // arrives through the context pointer instead.
  const auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    out->insert(out->end(), static_cast<const std::uint8_t*>(data),
                static_cast<const std::uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(append, &bytes, canvas.Width(), canvas.Height(), 3, rgb.data(),
                              canvas.Width() * 3))
    return {};
  return bytes;
}

namespace {

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& png, std::string& error) {
  return engine::WriteFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error);
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const Canvas& canvas, std::string& error) {
  const std::vector<std::uint8_t> png = EncodePng(canvas);
  // EncodePng reports failure as an empty vector, which a real PNG can never be, as it starts with
  // a signature.
  if (png.empty()) {
    error = "the picture " + path.string() + " cannot be encoded";
    return false;
  }
  return Write(path, png, error);
}

bool WritePng(const std::filesystem::path& path, const Canvas& canvas) {
  const std::vector<std::uint8_t> png = EncodePng(canvas);
  if (png.empty()) {
    engine::log::Error("render: the picture {} cannot be encoded", path.string());
    return false;
  }
  std::string error;
  if (Write(path, png, error)) return true;
  engine::log::Error("{}", error);  // the file's name and the reason, as every atomic write says them
  return false;
}

}  // namespace render

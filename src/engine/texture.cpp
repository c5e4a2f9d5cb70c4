/*
 * Builds textures from encoded images or raw pixels and reads single pixels back. Both factories
 * check the dimensions before constructing, so the buffer holds exactly width * height * 4 bytes,
 * which Pixel relies on for its index.
 */
#include "engine/texture.h"

#include <stb_image.h>  // the implementation is in the stb library; it must not be compiled in here

#include <climits>

#include "engine/log.h"

namespace engine {

std::shared_ptr<Texture> Texture::Decode(std::string name, std::span<const std::uint8_t> bytes) {
  // stb_image takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    log::Error("texture {}: {} bytes cannot be an image", name, bytes.size());
    return nullptr;
  }
  int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, components = 0;
  // Reads the dimensions without decoding, so the pixel limit applies before the large allocation.
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &components)) {
    log::Error("texture {}: not a PNG or JPEG image ({})", name, stbi_failure_reason());
    return nullptr;
  }
  // Widened before multiplying: 65536 x 65536 would overflow an int. 8192 x 8192 is exactly the
  // limit and passes.
  if (width <= 0 || height <= 0 ||
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxPixels) {
    log::Error("texture {}: {}x{} pixels refused", name, width, height);
    return nullptr;
  }
  // The final 4 asks for RGBA output, while components reports the channels in the file.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &components, 4);
  if (!pixels) {
    log::Error("texture {}: cannot decode ({})", name, stbi_failure_reason());
    return nullptr;
  }
  std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return std::shared_ptr<Texture>(new Texture(std::move(name), width, height, std::move(rgba)));
}

std::shared_ptr<Texture> Texture::Create(std::string name, int width, int height,
                                         std::vector<std::uint8_t> rgba) {
  if (width <= 0 || height <= 0 || static_cast<std::size_t>(width) * height > kMaxPixels ||
      rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    log::Error("texture {}: {} bytes do not make {}x{} RGBA pixels", name, rgba.size(), width, height);
    return nullptr;
  }
  return std::shared_ptr<Texture>(new Texture(std::move(name), width, height, std::move(rgba)));
}

glm::u8vec4 Texture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  // At width 10, column 3 of row 2 starts at byte (2 * 10 + 3) * 4 = 92.
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace engine

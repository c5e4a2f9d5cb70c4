#pragma once
// A texture: width, height and RGBA8 pixels, rows from the top. Decodes PNG and JPEG (stb_image).

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/asset.h"

namespace engine {

class Texture final : public Asset {
 public:
  // Images above this many pixels are refused before decoding, so a small hostile file cannot make the
  // decoder allocate gigabytes.
  static constexpr std::size_t kMaxPixels = std::size_t{1} << 26;

  // Decodes PNG or JPEG bytes; nullptr with an error log for anything else or an oversized image.
  static std::shared_ptr<Texture> Decode(std::string name, std::span<const std::uint8_t> bytes);
  // A texture from raw RGBA8 pixels (width * height * 4 bytes); nullptr with an error log otherwise.
  static std::shared_ptr<Texture> Create(std::string name, int width, int height,
                                         std::vector<std::uint8_t> rgba);

  std::string_view TypeName() const override { return "Texture"; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  // The pixel at column x, row y from the top; (0, 0, 0, 0) outside the texture.
  glm::u8vec4 Pixel(int x, int y) const;

 private:
  Texture(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
      : Asset(std::move(name)), width_(width), height_(height), pixels_(std::move(rgba)) {}
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace engine

/*
 * Generates small PNG, WAV and ZIP files and writes content folders for packing. The image and
 * clip builders return the file's bytes as a string, which Content::Write can store under the
 * temporary root; Content::Pack then parses a JSON description and packs from that root.
 */
#include "support/packing/pack_fixture.h"

#include <stb_image_write.h>
#include <zip.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace testsupport {

std::string PngBytes(int width, int height, std::uint32_t rgba) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  // The colour is read from the highest byte down: 0xff0000ff gives red 255, green 0, blue 0 and
  // alpha 255.
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = static_cast<std::uint8_t>(rgba >> 24);
    pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
    pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
    pixels[i + 3] = static_cast<std::uint8_t>(rgba);
  }
  std::string out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
      },
      &out, width, height, 4, pixels.data(), width * 4);
  return out;
}

std::string WavBytes(int frames) {
  // WAV numbers are little-endian: 8000, or 0x1f40, is written as 40 1f 00 00.
  auto u32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      s += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [](std::string& s, std::uint16_t v) {
    s += static_cast<char>(v);
    s += static_cast<char>(v >> 8);
  };
  std::string wav = "RIFF";
  // The RIFF size leaves out its own 8-byte start, so it is the 44-byte header less 8, plus 2
  // bytes a frame: 236 for 100 frames.
  u32(wav, 36 + frames * 2);
  wav += "WAVEfmt ";
  u32(wav, 16);
  u16(wav, 1);         // PCM
  u16(wav, 1);         // mono
  u32(wav, 8000);      // frequency
  u32(wav, 8000 * 2);  // bytes per second
  u16(wav, 2);         // block size
  u16(wav, 16);        // bits per sample
  wav += "data";
  u32(wav, frames * 2);
  for (int i = 0; i < frames; ++i)
    u16(wav, static_cast<std::uint16_t>(i * 100));
  return wav;
}

void Content::Write(const std::string& path, std::string_view bytes) const {
  auto full = Root() / path;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

assets::PackResult Content::Pack(std::string_view json, const std::filesystem::path& out,
                                 const std::string& platform) const {
  std::string error;
  // A description that does not parse comes back as a result carrying the parser's error, without
  // a call to the packer.
  auto description = assets::ParsePackDescription(json, error);
  if (!description) {
    assets::PackResult failed;
    failed.error = error;
    return failed;
  }
  return assets::Pack(*description, {Root(), out, platform, {}});
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* zip = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return;
  for (const auto& [name, bytes] : entries) {
    // The source only points at the entry's bytes, which zip_close reads, so `entries` must live
    // until then. A successful zip_file_add takes the source over; only after a failed one is it
    // freed here.
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    if (zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) zip_source_free(source);
  }
  zip_close(zip);
}

}  // namespace testsupport

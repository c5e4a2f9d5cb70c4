#pragma once
// Content folders for the packer: files written into a temporary folder, small generated images and
// clips, and a one-call pack of a description given as JSON text.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/packer.h"
#include "support/temp_dir.h"

namespace testsupport {

// A PNG of `width` x `height` pixels, all of one colour.
std::string PngBytes(int width, int height, std::uint32_t rgba = 0xff0000ffu);
// A mono 16-bit WAV of `frames` sample frames at 8000 Hz.
std::string WavBytes(int frames);

class Content {
 public:
  const std::filesystem::path& Root() const { return dir_.Path(); }
  // Writes `bytes` to the content-relative `path`, creating folders.
  void Write(const std::string& path, std::string_view bytes) const;

  // Packs the description `json` into a fresh folder `out` beside the content and returns the result.
  assets::PackResult Pack(std::string_view json, const std::filesystem::path& out,
                          const std::string& platform = "Android") const;

 private:
  TempDir dir_;
};

std::string ReadFile(const std::filesystem::path& path);
// A plain ZIP file of the given entries (name, bytes), for archives the packer would never write.
void WriteZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace testsupport

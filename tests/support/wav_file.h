#pragma once
// WAV files written and read with libsndfile, for tests that play clips and listen to what a run sounded.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct Sound {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// A 32-bit float WAV of `sound` at `path` (folders made as needed); false when it cannot be written.
bool WriteWav(const std::filesystem::path& path, const Sound& sound);
// `seconds` of one constant value on every channel: the envelope of anything it plays is its gain.
Sound ConstantSound(double seconds, float value, int rate = 8000, int channels = 1);
// The file's samples as floats; rate 0 when it cannot be read.
Sound ReadWav(const std::filesystem::path& path);

// The mean of |sample| over channel `channel` of frames [first, first + count).
double MeanLevel(const Sound& sound, std::size_t first, std::size_t count, int channel = 0);

}  // namespace testsupport

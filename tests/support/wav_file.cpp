/*
 * Moves interleaved float samples between memory and WAV files, and measures them, counting in
 * frames of one sample per channel.
 */
#include "support/wav_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace testsupport {

bool WriteWav(const std::filesystem::path& path, const Sound& sound) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  SF_INFO info{};
  info.samplerate = sound.rate;
  info.channels = sound.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const auto frames = static_cast<sf_count_t>(sound.Frames());
  bool written = sf_writef_float(file, sound.samples.data(), frames) == frames;
  // The close comes first so that it runs even after a short write; either failure gives false.
  return sf_close(file) == 0 && written;
}

Sound ConstantSound(double seconds, float value, int rate, int channels) {
  Sound sound{rate, channels, {}};
  // Rounding to whole frames before multiplying keeps the channels complete: 0.5 s at 8000 Hz in
  // stereo gives 4000 * 2 = 8000 samples.
  sound.samples.assign(static_cast<std::size_t>(std::llround(seconds * rate)) * channels, value);
  return sound;
}

Sound ReadWav(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.string().c_str(), SFM_READ, &info);
  if (!file) return {};
  Sound sound{info.samplerate, info.channels, {}};
  sound.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
  sf_count_t read = sf_readf_float(file, sound.samples.data(), info.frames);
  // Trims to the frames really read, counting a negative result as none.
  sound.samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(read, 0)) * info.channels);
  sf_close(file);
  return sound;
}

double MeanLevel(const Sound& sound, std::size_t first, std::size_t count, int channel) {
  double sum = 0;
  std::size_t n = 0;
  // Stops at the sound's end; n counts only the frames visited, and stays 0 for an empty range.
  for (std::size_t i = first; i < first + count && i < sound.Frames(); ++i, ++n)
    sum += std::fabs(sound.samples[i * sound.channels + channel]);
  return n ? sum / n : 0.0;
}

}  // namespace testsupport

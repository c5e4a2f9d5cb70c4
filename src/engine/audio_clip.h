#pragma once
// An audio clip: interleaved float samples with their channel count and frequency. Decodes WAV, Ogg
// Vorbis and the other containers libsndfile reads, from memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/asset.h"

namespace engine {

class AudioClip final : public Asset {
 public:
  // Clips above this many samples (all channels together) are refused before decoding.
  static constexpr std::size_t kMaxSamples = std::size_t{1} << 26;

  // nullptr with an error log for undecodable or oversized data.
  static std::shared_ptr<AudioClip> Decode(std::string name, std::span<const std::uint8_t> bytes);
  // A clip from interleaved samples; nullptr with an error log when channels or frequency are not
  // positive or the sample count is not a multiple of the channel count.
  static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency,
                                           std::vector<float> data);

  std::string_view TypeName() const override { return "AudioClip"; }

  int Channels() const { return channels_; }
  int Frequency() const { return frequency_; }  // sample frames per second
  // Sample frames (samples per channel).
  std::size_t Samples() const { return data_.size() / static_cast<std::size_t>(channels_); }
  // Interleaved samples, -1 to 1.
  const std::vector<float>& SampleData() const { return data_; }
  // Seconds of sound: Samples() / Frequency().
  double Length() const { return static_cast<double>(Samples()) / frequency_; }

 private:
  AudioClip(std::string name, int channels, int frequency, std::vector<float> data)
      : Asset(std::move(name)), channels_(channels), frequency_(frequency), data_(std::move(data)) {}
  int channels_;
  int frequency_;
  std::vector<float> data_;
};

}  // namespace engine

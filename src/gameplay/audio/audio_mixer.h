#pragma once
// Mixes what audio sources sound into interleaved stereo float frames at a fixed rate, so a headless run
// can be listened to and its envelope read back.
//
// Output frame k lies at game time k / rate. Each voice of a source (engine::AudioSource::Voices) adds its
// clip's sample at that time, linearly interpolated between the clip's own frames, times the voice's gain;
// a mono clip sounds on both channels, a clip of more than two channels gives its first two. The sum is
// clamped to -1..1. The mixer keeps no state but the number of frames rendered: what it renders is a
// function of the sources' voices and gains alone, so a run stepped by hand gives the same samples every
// time.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio_source.h"

namespace gameplay {

class AudioMixer {
 public:
  static constexpr int kChannels = 2;

  explicit AudioMixer(int rate) : rate_(rate) {}

  int Rate() const { return rate_; }
  std::uint64_t FramesRendered() const { return rendered_; }
  // The first frame at or after game time `seconds`.
  std::uint64_t FrameAt(double seconds) const;

  // Appends to `out` the frames from FramesRendered() up to game time `until` (exclusive), with the voices
  // the sources have now. Nothing when `until` is not past what was rendered.
  void RenderUntil(double until, std::span<engine::AudioSource* const> sources, std::vector<float>& out);

 private:
  int rate_;
  std::uint64_t rendered_ = 0;
};

}  // namespace gameplay

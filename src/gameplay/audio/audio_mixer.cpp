/*
 * Resamples the voices of a set of sources into one shared buffer, one span of output frames per
 * call. RenderUntil turns the end time into a frame index, asks each source for its voices as of
 * the span's start and has AddVoice add each voice on top of the others. The rendered frame count
 * then moves to the span's end, so successive calls join without a gap or an overlap.
 */
#include "gameplay/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace gameplay {
namespace {

// Game time is a sum of frame lengths: a voice started at a frame's time must not lose its first sample
// to a rounding error of that sum.
constexpr double kTimeTolerance = 1e-9;

void AddVoice(const engine::AudioSource::Voice& voice, std::uint64_t first, std::size_t count, int rate,
              float* out) {
  const engine::AudioClip& clip = *voice.clip;
  const std::vector<float>& data = clip.SampleData();
  const std::size_t frames = clip.Samples();
  const std::size_t channels = static_cast<std::size_t>(clip.Channels());
  if (frames == 0 || voice.gain == 0.0f) return;
  const double length = static_cast<double>(frames);
  for (std::size_t j = 0; j < count; ++j) {
    double since = static_cast<double>(first + j) / rate - voice.startedAt;
    if (since < -kTimeTolerance) continue;
    double position = std::max(since, 0.0) * clip.Frequency();
    // Position only grows with j, so once a one-shot is past its end no later frame can sound.
    if (!voice.loop && position >= length) break;
    if (voice.loop) position = std::fmod(position, length);
    auto i0 = static_cast<std::size_t>(position);
    double fraction = position - static_cast<double>(i0);
    // The last sample has no right neighbour: a loop blends into sample 0, a one-shot holds its
    // value. At position 3.5 of a 4-frame loop the result is halfway between samples 3 and 0.
    std::size_t i1 = i0 + 1 < frames ? i0 + 1 : (voice.loop ? 0 : i0);
    for (std::size_t c = 0; c < AudioMixer::kChannels; ++c) {
      std::size_t channel = std::min(c, channels - 1);
      double a = data[i0 * channels + channel];
      double b = data[i1 * channels + channel];
      out[j * AudioMixer::kChannels + c] += static_cast<float>(voice.gain * (a + (b - a) * fraction));
    }
  }
}

}  // namespace

std::uint64_t AudioMixer::FrameAt(double seconds) const {
  // Written as a negation so that NaN gives frame 0 too.
  if (!(seconds > 0)) return 0;
  // At 48000 Hz, 0.1 + 0.2 comes out slightly above frame 14400; without the tolerance ceil would
  // give 14401.
  return static_cast<std::uint64_t>(std::ceil(seconds * rate_ - kTimeTolerance * rate_));
}

void AudioMixer::RenderUntil(double until, std::span<engine::AudioSource* const> sources,
                             std::vector<float>& out) {
  std::uint64_t end = FrameAt(until);
  if (end <= rendered_) return;
  const std::uint64_t first = rendered_;
  const auto count = static_cast<std::size_t>(end - first);
  const std::size_t base = out.size();
  out.resize(base + count * kChannels, 0.0f);
  const double since = static_cast<double>(first) / rate_;
  for (const engine::AudioSource* source : sources) {
    for (const engine::AudioSource::Voice& voice : source->Voices(since))
      AddVoice(voice, first, count, rate_, out.data() + base);
  }
  // Clamped only after all voices are added, so loud voices that cancel each other are not cut one
  // by one; samples already in the buffer are left alone.
  for (std::size_t i = base; i < out.size(); ++i)
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
  rendered_ = end;
}

}  // namespace gameplay

/*
 * Models playback as arithmetic on game time. A playing clip is stored as its start time, a paused
 * or stopped one as a held position, and Play, UnPause and SetTime convert between the two. Settle
 * notices that a non-looping clip has run out, so methods that depend on the current state call it
 * first. One-shots keep their own list and end time, apart from the clip's state.
 */
#include "engine/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {
namespace {

// Game time is a sum of frame lengths, so a clip that ends exactly at a frame boundary must not miss it
// by a rounding error.
constexpr double kTimeTolerance = 1e-9;

}  // namespace

double AudioSource::Now() {
  return Engine::HasCurrent() ? Engine::Current().Time() : 0.0;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  if (clip == clip_) return;
  // This also drops the one-shots and the held position; passing the same clip again changes
  // nothing.
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::Play() {
  if (!clip_) return;
  if (!IsActiveAndEnabled()) {
    log::Warning("AudioSource: cannot play a disabled audio source");
    return;
  }
  // The start is backdated: at game time 10 with 3 seconds held, startedAt_ is 7 and Time() gives
  // 3. While playing, the held position is 0, so another Play restarts the clip.
  startedAt_ = Now() - heldPosition_;
  heldPosition_ = 0;
  state_ = State::Playing;
  ranOut_ = false;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
  if (!clip) return;
  if (!IsActiveAndEnabled()) {
    log::Warning("AudioSource: cannot play a disabled audio source");
    return;
  }
  double now = Now();
  std::erase_if(oneShots_, [now](const OneShot& shot) { return shot.startedAt + shot.clip->Length() < now; });
  // Read the length before the move below empties `clip`. A 5 second shot at 10 keeps the end at
  // 15 when a 1 second shot follows at 12.
  oneShotsEnd_ = std::max(oneShotsEnd_, now + clip->Length());
  oneShots_.push_back({std::move(clip), now, volumeScale});
}

void AudioSource::Stop() {
  state_ = State::Stopped;
  heldPosition_ = 0;
  oneShotsEnd_ = 0;
  oneShots_.clear();
  ranOut_ = false;
}

void AudioSource::Pause() {
  // Settling first keeps a clip that has already ended stopped instead of paused.
  Settle();
  if (state_ != State::Playing) return;
  // Time() must run before the state changes, or it would return the old held position.
  heldPosition_ = Time();
  state_ = State::Paused;
}

void AudioSource::UnPause() {
  if (state_ != State::Paused) return;
  startedAt_ = Now() - heldPosition_;
  heldPosition_ = 0;
  state_ = State::Playing;
}

void AudioSource::Settle() const {
  // Nothing stops the clip until somebody asks, and `loop` counts as it is at that moment.
  if (state_ == State::Playing && !loop && Now() - startedAt_ >= ClipLength() - kTimeTolerance) {
    state_ = State::Stopped;
    ranOut_ = true;
  }
}

std::vector<AudioSource::Voice> AudioSource::Voices(double since) const {
  std::vector<Voice> voices;
  float gain = mute ? 0.0f : volume_;
  // A clip that ran out keeps its end but never loops again, even when loop is set afterwards.
  if (clip_ && state_ == State::Playing) voices.push_back({clip_, startedAt_, loop, gain});
  // This voice is reported until Play or Stop clears ranOut_; `since` filters only one-shots.
  if (clip_ && state_ == State::Stopped && ranOut_) voices.push_back({clip_, startedAt_, false, gain});
  for (const OneShot& shot : oneShots_) {
    if (shot.startedAt + shot.clip->Length() >= since)
      voices.push_back({shot.clip, shot.startedAt, false, gain * shot.volumeScale});
  }
  return voices;
}

bool AudioSource::IsPlaying() const {
  Settle();
  // Pause leaves one-shots running, so this can be true while the clip is paused.
  return state_ == State::Playing || Now() < oneShotsEnd_ - kTimeTolerance;
}

double AudioSource::Time() const {
  Settle();
  switch (state_) {
    case State::Stopped:
      return 0.0;
    case State::Paused:
      return heldPosition_;
    case State::Playing:
      break;
  }
  double position = Now() - startedAt_;
  double length = ClipLength();
  // Five seconds into a looping 2 second clip gives 1. The length check avoids fmod by zero, which
  // is NaN.
  if (loop && length > 0) position = std::fmod(position, length);
  return std::clamp(position, 0.0, length);
}

void AudioSource::SetTime(double seconds) {
  // A clip that has run out must take the held branch below, so that the next Play starts there.
  Settle();
  double position = std::clamp(seconds, 0.0, ClipLength());
  if (state_ == State::Playing)
    startedAt_ = Now() - position;
  else
    heldPosition_ = position;
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

}  // namespace engine

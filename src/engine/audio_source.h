#pragma once
// A source that plays an audio clip. Nothing is heard in the headless engine, but the playing state
// follows the engine's game clock: a clip started at game time t plays until t + its length (forever
// when looping), so scripts and managers see the same IsPlaying and Time() a real player would give.

#include <memory>
#include <vector>

#include "engine/audio_clip.h"
#include "engine/component.h"

namespace engine {

class AudioSource final : public Component {
  ENGINE_COMPONENT(AudioSource)
 public:
  bool loop = false;
  bool playOnAwake = true;  // play the clip whenever the source becomes enabled
  bool mute = false;
  int priority = 128;  // 0 (most important) to 256

  const std::shared_ptr<AudioClip>& Clip() const { return clip_; }
  // Setting another clip stops the one playing.
  void SetClip(std::shared_ptr<AudioClip> clip);
  float Volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to 0..1

  // Starts the clip from the beginning (or from the position set with SetTime while stopped). Without a
  // clip nothing plays; on a disabled source it warns and nothing plays.
  void Play();
  // Plays `clip` once over whatever else plays, without changing Clip(); IsPlaying covers it too.
  void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
  void Stop();
  void Pause();
  void UnPause();

  // True while the clip (or a one-shot) is still sounding at the current frame's game time.
  bool IsPlaying() const;
  bool IsPaused() const { return state_ == State::Paused; }
  // Seconds into the clip: 0 when stopped, the kept position when paused, wrapped when looping.
  double Time() const;
  // Moves the play position (clamped to the clip); while stopped it becomes where the next Play starts.
  void SetTime(double seconds);

  // One clip sounding on the source, for a mixer that renders it: the clip's position 0 lies at game time
  // `startedAt`; a voice that does not loop falls silent after the clip's length. The gain is the
  // source's volume (times the scale of a one-shot), 0 while muted.
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    double startedAt = 0;
    bool loop = false;
    float gain = 1.0f;
  };
  // What the source sounds, in the order started: the clip while it plays (also once it has run out, so
  // the end of its last sound is not lost to whoever asked IsPlaying first) and every one-shot still
  // sounding at `since` (game time). A paused clip, or a stopped source, gives none.
  std::vector<Voice> Voices(double since) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  enum class State { Stopped, Playing, Paused };
  static double Now();
  double ClipLength() const { return clip_ ? clip_->Length() : 0.0; }
  // A playing non-looping clip that has run out counts as stopped from then on.
  void Settle() const;
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    double startedAt;
    float volumeScale;
  };

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.0f;
  mutable State state_ = State::Stopped;
  double startedAt_ = 0;     // game time at which the clip's position 0 was (or would have been)
  double heldPosition_ = 0;  // the position while paused, or where the next Play starts
  double oneShotsEnd_ = 0;   // game time at which the last one-shot ends
  std::vector<OneShot> oneShots_;
  mutable bool ranOut_ = false;  // Settle stopped the clip at its end; startedAt_ still says when it began
  friend void RegisterUiComponents();
};

}  // namespace engine

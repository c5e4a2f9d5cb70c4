#pragma once
// The manager of the audio range (6000 to 8999): the bus side of framework::AudioManager plus the audio
// sources and the two volumes. Installed in place of the framework's plain manager by
// gameplay::RegisterAudioComponents.
//
// Sources: one music source (looping, priority 100) and one sound source per sound name (priority 128),
// made on the first play of that name, all on the scene object "audioSourceRoot". They are made before
// the manager's first frame, or by the first operation that needs them when that comes earlier, and
// made again should the scene lose them.
//
// Volumes: musicVolume and soundVolume start at 1 and are read from the engine's key-value store
// ("musicVolume", "soundVolume") at start. Setting one changes the sources at once and writes the store
// at once. A fade changes only a source's current volume: the fields and the store keep the set volume,
// which the next play puts back. A play or a volume set ends the fade running on the sources it touches
// (else the fade would pull the new volume down on the next frame), and a new fade on a source replaces
// the one running there.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio_clip.h"
#include "engine/audio_source.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "framework/managers.h"
#include "tween/tween.h"

namespace gameplay {

class AudioManager : public framework::AudioManager {
  ENGINE_COMPONENT(AudioManager)

 public:
  static constexpr std::string_view kMusicVolumeKey = "musicVolume";
  static constexpr std::string_view kSoundVolumeKey = "soundVolume";
  static constexpr int kMusicPriority = 100;
  static constexpr int kSoundPriority = 128;

  // The live manager when it is this module's (nullptr before start-up or with the plain one).
  static AudioManager* Instance();

  float soundVolume = 1.0f;
  float musicVolume = 1.0f;
  engine::Ref<engine::GameObject> audioSourceRoot;
  engine::Ref<engine::AudioSource> musicSource;
  std::map<std::string, engine::Ref<engine::AudioSource>, std::less<>> soundSourceList;

  void Start() override;

  // Stops the music, sets the clip, loops it at musicVolume. A missing clip leaves the source stopped
  // without a clip.
  void PlayMusic(std::shared_ptr<engine::AudioClip> audioClip);
  // Restarts the sound's source with the clip, once, at soundVolume.
  void PlaySound(const std::string& soundName, std::shared_ptr<engine::AudioClip> audioClip);
  // As PlaySound, unless that sound's source still sounds: then nothing.
  void PlaySoundOnceInTime(const std::string& soundName, std::shared_ptr<engine::AudioClip> audioClip);
  void SetMusicVolume(float value);
  // Every sound source made so far takes the value, and every later one starts with it.
  void SetSoundVolume(float value);
  float GetMusicVolume() const { return musicVolume; }
  float GetSoundVolume() const { return soundVolume; }
  // The sound's source, made (on audioSourceRoot, at soundVolume, priority 128) on first use.
  engine::AudioSource* GetSoundSource(const std::string& soundName);
  // Fades the music source's current volume to targetVolume over durationTime seconds.
  void MusicDOFade(float targetVolume, float durationTime);
  // The same on the named sound's source. A name never played has no source, and the fade is skipped
  // with a warning: making a silent source only to fade it would change nothing, because the next play
  // of the name sets its volume to soundVolume anyway.
  void SoundDOFade(const std::string& soundName, float targetVolume, float durationTime);

 private:
  // The start-up steps, for whatever of them has not happened yet (or was undone by the scene).
  void PrepareSources();
  void StartFade(engine::AudioSource* source, float targetVolume, float durationTime);
  void EndFade(const engine::AudioSource* source);

  std::map<const engine::AudioSource*, tween::Tween> fades_;
};

}  // namespace gameplay

/*
 * Plays music and named sounds on scene audio sources and keeps their volumes and fades
 * consistent. Except for SoundDOFade, the operations first run PrepareSources, directly or through
 * GetSoundSource, so they work before Start and after the scene has destroyed the sources. Plays
 * and volume sets then end the source's fade before writing its volume, and fades_ remembers which
 * tween belongs to which source.
 */
#include "gameplay/audio/audio_manager.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "tween/targets.h"

namespace gameplay {

// The framework's instance may be the plain manager, for which the cast gives nullptr.
AudioManager* AudioManager::Instance() {
  return dynamic_cast<AudioManager*>(framework::AudioManager::Instance());
}

void AudioManager::Start() {
  PrepareSources();
}

void AudioManager::PrepareSources() {
  engine::Prefs& store = engine::Prefs::Instance();
  // The root comes first because the music source is added to it. The two checks are separate, so
  // losing only the music source leaves the root and its sound sources alone.
  if (!audioSourceRoot) {
    audioSourceRoot = engine::GameObject::Create("audioSourceRoot");
    if (store.HasKey(kSoundVolumeKey)) soundVolume = store.GetFloat(kSoundVolumeKey, soundVolume);
    soundSourceList.clear();  // sources of a root the scene destroyed are gone with it
  }
  if (!musicSource) {
    if (store.HasKey(kMusicVolumeKey)) musicVolume = store.GetFloat(kMusicVolumeKey, musicVolume);
    engine::AudioSource* source = audioSourceRoot->AddComponent<engine::AudioSource>();
    source->loop = true;
    source->SetVolume(musicVolume);
    source->playOnAwake = false;
    source->priority = kMusicPriority;
    musicSource = source;
  }
}

void AudioManager::PlayMusic(std::shared_ptr<engine::AudioClip> audioClip) {
  PrepareSources();
  engine::AudioSource* source = musicSource.Get();
  EndFade(source);
  source->Stop();
  source->SetClip(std::move(audioClip));
  source->loop = true;
  source->SetVolume(musicVolume);
  source->Play();
}

void AudioManager::PlaySound(const std::string& soundName, std::shared_ptr<engine::AudioClip> audioClip) {
  engine::AudioSource* source = GetSoundSource(soundName);
  EndFade(source);
  source->Stop();
  // Copied here because PlayOneShot below takes the pointer; the clip set on the source is also
  // what scripts read as clipName.
  source->SetClip(audioClip);
  source->loop = false;
  source->SetVolume(soundVolume);
  source->PlayOneShot(std::move(audioClip));
}

void AudioManager::PlaySoundOnceInTime(const std::string& soundName,
                                       std::shared_ptr<engine::AudioClip> audioClip) {
  engine::AudioSource* source = GetSoundSource(soundName);
  // Tested before EndFade, so a sound that is still playing keeps its running fade as well.
  if (source->IsPlaying()) return;
  EndFade(source);
  source->SetClip(audioClip);
  source->loop = false;
  source->SetVolume(soundVolume);
  source->PlayOneShot(std::move(audioClip));
}

void AudioManager::SetMusicVolume(float value) {
  PrepareSources();
  // Assigned after PrepareSources, which may load the stored volume into this field and would
  // otherwise overwrite the new value.
  musicVolume = value;
  EndFade(musicSource.Get());
  musicSource->SetVolume(value);
  engine::Prefs::Instance().SetFloat(kMusicVolumeKey, value);
}

void AudioManager::SetSoundVolume(float value) {
  PrepareSources();
  soundVolume = value;
  engine::Prefs::Instance().SetFloat(kSoundVolumeKey, value);
  for (auto& [name, ref] : soundSourceList) {
    // Entries whose source the scene has destroyed are skipped; GetSoundSource replaces them when
    // the name is next used.
    if (engine::AudioSource* source = ref.Get()) {
      EndFade(source);
      source->SetVolume(value);
    }
  }
}

engine::AudioSource* AudioManager::GetSoundSource(const std::string& soundName) {
  PrepareSources();
  auto found = soundSourceList.find(soundName);
  // An entry with a dead reference counts as missing, and the assignment below overwrites it.
  if (found != soundSourceList.end() && found->second) return found->second.Get();
  engine::AudioSource* source = audioSourceRoot->AddComponent<engine::AudioSource>();
  source->SetVolume(soundVolume);
  source->priority = kSoundPriority;
  soundSourceList[soundName] = source;
  return source;
}

void AudioManager::MusicDOFade(float targetVolume, float durationTime) {
  PrepareSources();
  StartFade(musicSource.Get(), targetVolume, durationTime);
}

void AudioManager::SoundDOFade(const std::string& soundName, float targetVolume, float durationTime) {
  // Looks in the map directly, since GetSoundSource would create the missing source.
  auto found = soundSourceList.find(soundName);
  if (found == soundSourceList.end() || !found->second) {
    engine::log::Warning("SoundDOFade: no sound has played as {}, nothing to fade", soundName);
    return;
  }
  // With soundVolume at 0.8, a fade of "rain" to 0 over 2 seconds silences its source but leaves
  // the field at 0.8, so the next play of "rain" starts at 0.8 again.
  StartFade(found->second.Get(), targetVolume, durationTime);
}

void AudioManager::StartFade(engine::AudioSource* source, float targetVolume, float durationTime) {
  EndFade(source);
  tween::Tween fade = tween::VolumeTo(source, targetVolume, durationTime);
  fade.SetOwner(this);
  // The entry stays after the fade has run out, until the next EndFade for this source removes it.
  fades_[source] = fade;
}

// Does nothing for a source without an entry, so callers need not check whether a fade is running.
void AudioManager::EndFade(const engine::AudioSource* source) {
  auto found = fades_.find(source);
  if (found == fades_.end()) return;
  found->second.Kill();
  fades_.erase(found);
}

}  // namespace gameplay

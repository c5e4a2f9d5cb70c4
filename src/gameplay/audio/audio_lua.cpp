/*
 * Registers the audio types with the Lua binding layer. Scripts have two ways in: AudioTool, whose
 * calls travel as AudioEventMsg records and so can name a clip still to be loaded, and
 * AudioManager, whose methods act at once on sources that exist in the scene. The play methods of
 * AudioManager are left out, because they take a loaded clip.
 */
#include <string>

#include "engine/audio_source.h"
#include "gameplay/audio/audio_controller.h"
#include "gameplay/audio/audio_event_msg.h"
#include "gameplay/audio/audio_manager.h"
#include "gameplay/audio/audio_tool.h"
#include "gameplay/audio/register.h"
#include "script/class.h"

namespace gameplay {

// Scripts play and fade through AudioTool (on the Lua host's object) and read the volumes from
// AudioManager.Instance. The volumes are read only as fields: a script changes them through the setters,
// which keep the sources and the store in step.
void BindAudio() {
  // Constructor arguments run message ID, scene, bundle, asset name, volume, duration; all six are
  // needed even where a request uses few of them. Naming the base lets the record pass where a
  // MsgBase is expected.
  script::Class<AudioEventMsg>("AudioEventMsg")
      .Base<framework::MsgBase>()
      .Constructor<std::uint16_t, std::string, std::string, std::string, float, float>()
      .Field("sceneName", &AudioEventMsg::sceneName)
      .Field("bundleName", &AudioEventMsg::bundleName)
      .Field("resName", &AudioEventMsg::resName)
      .Field("volume", &AudioEventMsg::volume)
      .Field("durationTime", &AudioEventMsg::durationTime);

  script::Class<engine::AudioSource>("AudioSource")
      .Property("isPlaying", &engine::AudioSource::IsPlaying)
      .Property("volume", &engine::AudioSource::Volume)
      .Property("time", &engine::AudioSource::Time)
      .Property("clipName", [](const engine::AudioSource& self) {
        // A source without a clip reports an empty name instead of dereferencing null.
        return self.Clip() ? self.Clip()->Name() : std::string();
      });

  // Instance is looked up on each access, so a script sees nil while no manager of this type is
  // live. GetSoundSource is more than a lookup: an unknown name adds a new source to the scene.
  script::Class<AudioManager>("AudioManager")
      .StaticProperty("Instance", [] { return AudioManager::Instance(); })
      .Property("musicVolume", &AudioManager::GetMusicVolume)
      .Property("soundVolume", &AudioManager::GetSoundVolume)
      .Property("musicSource", [](const AudioManager& self) { return self.musicSource.Get(); })
      .Property("audioSourceRoot", [](const AudioManager& self) { return self.audioSourceRoot.Get(); })
      .Method("GetMusicVolume", &AudioManager::GetMusicVolume)
      .Method("GetSoundVolume", &AudioManager::GetSoundVolume)
      .Method("SetMusicVolume", &AudioManager::SetMusicVolume)
      .Method("SetSoundVolume", &AudioManager::SetSoundVolume)
      .Method("GetSoundSource", &AudioManager::GetSoundSource)
      .Method("MusicDOFade", &AudioManager::MusicDOFade)
      .Method("SoundDOFade", &AudioManager::SoundDOFade);

  script::Class<AudioTool>("AudioTool")
      .Method("PlayMusic", &AudioTool::PlayMusic)
      .Method("PlaySound", &AudioTool::PlaySound)
      .Method("PlaySoundOnceInTime", &AudioTool::PlaySoundOnceInTime)
      .Method("SetMusicVolume", &AudioTool::SetMusicVolume)
      .Method("SetSoundVolume", &AudioTool::SetSoundVolume)
      .Method("MusicDOFade", &AudioTool::MusicDOFade)
      .Method("SoundDOFade", &AudioTool::SoundDOFade);

  // Bound so that a script can trigger the unload that a scene button otherwise would.
  script::Class<AudioController>("AudioController").Method("UnloadClick", &AudioController::UnloadClick);
}

}  // namespace gameplay

#pragma once
// The audio requests scripts make. Each operation builds one AudioEventMsg and sends it through the
// LuaInterface on the tool's own scene object (an error line, and nothing sent, when there is none):
//
//   operation                                   msgID  scene, bundle, resName  volume  durationTime
//   PlayMusic(scene, bundle, res)               6000   the arguments           0       0
//   PlaySound(scene, bundle, res)               6001   the arguments           0       0
//   PlaySoundOnceInTime(scene, bundle, res)     6008   the arguments           0       0
//   SetMusicVolume(volume)                      6002   ""                      volume  0
//   SetSoundVolume(volume)                      6003   ""                      volume  0
//   MusicDOFade(volume, durationTime)           6004   ""                      volume  durationTime
//   SoundDOFade(scene, bundle, res, volume, d)  6005   the arguments           volume  d

#include <string>

#include "engine/component.h"

namespace gameplay {

class AudioEventMsg;

class AudioTool : public engine::Component {
  ENGINE_COMPONENT(AudioTool)

 public:
  void PlayMusic(const std::string& tmpSceneName, const std::string& tmpBundleName,
                 const std::string& tmpResName);
  void PlaySound(const std::string& tmpSceneName, const std::string& tmpBundleName,
                 const std::string& tmpResName);
  void PlaySoundOnceInTime(const std::string& tmpSceneName, const std::string& tmpBundleName,
                           const std::string& tmpResName);
  void SetMusicVolume(float volume);
  void SetSoundVolume(float volume);
  void MusicDOFade(float volume, float durationTime);
  void SoundDOFade(const std::string& tmpSceneName, const std::string& tmpBundleName,
                   const std::string& tmpResName, float volume, float durationTime);

 private:
  void Send(AudioEventMsg& msg);
};

}  // namespace gameplay

#pragma once
// The audio request record (IDs 6000 to 6005 and 6008): which clip to play, or the volume to set or fade
// to and over how long. AudioTool sends it for the scripts; AudioController reads it. The replies that
// bring a clip back (6006, 6007, 6009) are the asset loader's own record, not this one.

#include <cstdint>
#include <string>

#include "framework/msg_base.h"

namespace gameplay {

class AudioEventMsg : public framework::MsgBase {
 public:
  std::string sceneName;   // where the clip lies; "" when the request needs no clip
  std::string bundleName;  // logical bundle name
  std::string resName;     // the clip's asset name, which also names the sound's source
  float volume = 0;        // target volume, 0 to 1
  float durationTime = 0;  // fade duration in seconds

  AudioEventMsg(std::uint16_t msgID, std::string tmpSceneName, std::string tmpBundleName,
                std::string tmpResName, float tmpVolume, float tmpDurationTime)
      : MsgBase(msgID),
        sceneName(std::move(tmpSceneName)),
        bundleName(std::move(tmpBundleName)),
        resName(std::move(tmpResName)),
        volume(tmpVolume),
        durationTime(tmpDurationTime) {}
};

}  // namespace gameplay

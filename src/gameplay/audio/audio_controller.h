#pragma once
// The listener of the audio IDs 6000 to 6009, attached by MainOthers once the scripts are ready.
//
// A play request (6000 PlayMusic, 6001 PlaySound, 6008 PlaySoundOnceInTime, each an AudioEventMsg) asks
// the asset loader for the clip (9001, one object, object name = the clip's asset name) with the reply ID
// 6006, 6007 or 6009; the reply brings the clip back and AudioManager plays it, the sounds on the source
// named after the clip. Volume sets and fades go to AudioManager at once. A record of the wrong kind for
// its ID is refused with an error line (scripts can send any record through the Lua host).

#include "engine/game_object.h"
#include "engine/object.h"
#include "framework/component_bases.h"

namespace gameplay {

class AudioController : public framework::AudioBase {
  ENGINE_COMPONENT(AudioController)

 public:
  engine::Ref<engine::GameObject> RootObj;

  // Sets msgIDs to 6000..6009 and registers with AudioManager.
  void Awake() override;
  void ProcessEvent(framework::MsgBase& tmpMsg) override;
  // Destroys the first child of RootObj (nothing when it has none or is gone). Nothing in the client
  // calls it; a scene may bind a button to it.
  void UnloadClick();
};

}  // namespace gameplay

/*
 * Turns audio messages into calls on AudioManager. A play request takes two passes through
 * ProcessEvent: the first sends a load request to the asset loader, the second receives the clip
 * under a reply ID and starts it. Volume and fade messages finish in one pass. No state is kept
 * between the passes, so whatever the second one needs has to travel in the request and come back
 * in the reply.
 */
#include "gameplay/audio/audio_controller.h"

#include <memory>

#include "engine/audio_clip.h"
#include "engine/log.h"
#include "framework/asset_reply.h"
#include "framework/events.h"
#include "framework/msg_asset_res.h"
#include "gameplay/audio/audio_event_msg.h"
#include "gameplay/audio/audio_manager.h"

namespace gameplay {
namespace {

using framework::AudioEvent;
using framework::MsgId;

// Gives null both for an empty reply and for a first object of another type, so the caller has one
// failure case to handle.
std::shared_ptr<engine::AudioClip> FirstClip(const framework::AssetReply& reply) {
  if (reply.value.empty()) return nullptr;
  return std::dynamic_pointer_cast<engine::AudioClip>(reply.value.front());
}

bool IsReply(AudioEvent id) {
  return id == AudioEvent::ReplyPlayMusic || id == AudioEvent::ReplyPlaySound ||
         id == AudioEvent::ReplyPlaySoundOnceInTime;
}

// The reply ID a play request names for its clip.
AudioEvent ReplyTo(AudioEvent id) {
  // The default stands for PlaySoundOnceInTime, the one other ID this is called with.
  switch (id) {
    case AudioEvent::PlayMusic:
      return AudioEvent::ReplyPlayMusic;
    case AudioEvent::PlaySound:
      return AudioEvent::ReplyPlaySound;
    default:
      return AudioEvent::ReplyPlaySoundOnceInTime;
  }
}

// 6006, 6007, 6009: the clip has arrived. Sounds are named by the object name, which carries the
// requested asset name back.
void PlayArrivedClip(AudioManager& manager, AudioEvent id, framework::MsgBase& msg) {
  // Checked because the ID alone does not prove the record's type.
  auto* reply = dynamic_cast<framework::AssetReply*>(&msg);
  if (!reply) {
    engine::log::Error("AudioController: msgid == {} is not an asset reply", msg.msgID);
    return;
  }
  std::shared_ptr<engine::AudioClip> clip = FirstClip(*reply);
  // Only a warning: the null clip is still passed on, so a failed music request also stops the
  // music that was playing.
  if (!clip) engine::log::Warning("AudioController: {} is not an audio clip", reply->objName);
  if (id == AudioEvent::ReplyPlayMusic) {
    manager.PlayMusic(std::move(clip));
  } else if (id == AudioEvent::ReplyPlaySound) {
    manager.PlaySound(reply->objName, std::move(clip));
  } else {
    manager.PlaySoundOnceInTime(reply->objName, std::move(clip));
  }
}

}  // namespace

void AudioController::Awake() {
  msgIDs.clear();
  // Covers requests and replies alike, as the loader's answers come back to this component as
  // messages too. The loop relies on the IDs between these two being consecutive.
  for (std::int32_t id = MsgId(AudioEvent::PlayMusic); id <= MsgId(AudioEvent::ReplyPlaySoundOnceInTime);
       ++id)
    msgIDs.push_back(static_cast<std::uint16_t>(id));
  RegistSelf(this);
}

void AudioController::ProcessEvent(framework::MsgBase& tmpMsg) {
  const auto id = static_cast<AudioEvent>(tmpMsg.msgID);
  if (id < AudioEvent::PlayMusic || id >= AudioEvent::MaxValue) return;
  AudioManager* manager = AudioManager::Instance();
  if (!manager) {
    engine::log::Error("AudioController: no audio manager, msgid == {} dropped", tmpMsg.msgID);
    return;
  }
  // Replies are split off before the cast below, since they are asset records and would be refused
  // as not being an AudioEventMsg.
  if (IsReply(id)) {
    PlayArrivedClip(*manager, id, tmpMsg);
    return;
  }
  auto* msg = dynamic_cast<AudioEventMsg*>(&tmpMsg);
  if (!msg) {
    engine::log::Error("AudioController: msgid == {} is not an AudioEventMsg", tmpMsg.msgID);
    return;
  }
  switch (id) {
    case AudioEvent::PlayMusic:
    case AudioEvent::PlaySound:
    case AudioEvent::PlaySoundOnceInTime: {
      // The asset name is passed twice: first as what to load, last as the object name the reply
      // returns. A PlaySound for "click" sends 9001 with reply ID 6007, and the reply's objName
      // "click" then selects the source to play on.
      framework::MsgAssetRes request(true, MsgId(framework::AssetEvent::LoadObject), msg->sceneName,
                                     msg->bundleName, msg->resName, MsgId(ReplyTo(id)), {}, msg->resName);
      SendMsg(request);
      return;
    }
    case AudioEvent::SetMusicVolume:
      manager->SetMusicVolume(msg->volume);
      return;
    case AudioEvent::SetSoundVolume:
      manager->SetSoundVolume(msg->volume);
      return;
    case AudioEvent::MusicDOFade:
      manager->MusicDOFade(msg->volume, msg->durationTime);
      return;
    case AudioEvent::SoundDOFade:
      manager->SoundDOFade(msg->resName, msg->volume, msg->durationTime);
      return;
    default:
      return;
  }
}

void AudioController::UnloadClick() {
  engine::GameObject* root = RootObj.Get();
  if (root && root->ChildCount() > 0) engine::Destroy(root->Child(0));
}

}  // namespace gameplay

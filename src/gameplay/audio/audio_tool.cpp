/*
 * Turns each audio request into a message on the caller's stack and passes it to Send, the one
 * place that reaches the script host. The public methods differ in the event id and in which
 * message slots they fill; a slot that a request has no use for gets an empty string or 0. No
 * request state is kept between calls, so each one stands alone.
 */
#include "gameplay/audio/audio_tool.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "framework/events.h"
#include "gameplay/audio/audio_event_msg.h"
#include "lua/lua_interface.h"

namespace gameplay {
namespace {

using framework::AudioEvent;
using framework::MsgId;

}  // namespace

void AudioTool::Send(AudioEventMsg& msg) {
  // Looked up anew for each message, so no pointer to the host has to be kept valid between
  // requests.
  auto* host = GetComponent<lua::LuaInterface>();
  if (!host) {
    engine::log::Error("AudioTool: no LuaInterface on '{}', msgid == {} not sent", GetGameObject()->Path(),
                       msg.msgID);
    return;
  }
  host->SendToMsg(msg);
}

void AudioTool::PlayMusic(const std::string& tmpSceneName, const std::string& tmpBundleName,
                          const std::string& tmpResName) {
  AudioEventMsg msg(MsgId(AudioEvent::PlayMusic), tmpSceneName, tmpBundleName, tmpResName, 0, 0);
  Send(msg);
}

void AudioTool::PlaySound(const std::string& tmpSceneName, const std::string& tmpBundleName,
                          const std::string& tmpResName) {
  AudioEventMsg msg(MsgId(AudioEvent::PlaySound), tmpSceneName, tmpBundleName, tmpResName, 0, 0);
  Send(msg);
}

void AudioTool::PlaySoundOnceInTime(const std::string& tmpSceneName, const std::string& tmpBundleName,
                                    const std::string& tmpResName) {
  AudioEventMsg msg(MsgId(AudioEvent::PlaySoundOnceInTime), tmpSceneName, tmpBundleName, tmpResName, 0, 0);
  Send(msg);
}

void AudioTool::SetMusicVolume(float volume) {
  // The volume goes out as given; no range is enforced here.
  AudioEventMsg msg(MsgId(AudioEvent::SetMusicVolume), "", "", "", volume, 0);
  Send(msg);
}

void AudioTool::SetSoundVolume(float volume) {
  AudioEventMsg msg(MsgId(AudioEvent::SetSoundVolume), "", "", "", volume, 0);
  Send(msg);
}

void AudioTool::MusicDOFade(float volume, float durationTime) {
  // Carries no resource name, only the volume and the duration, unlike SoundDOFade, which says
  // which sound it means.
  AudioEventMsg msg(MsgId(AudioEvent::MusicDOFade), "", "", "", volume, durationTime);
  Send(msg);
}

void AudioTool::SoundDOFade(const std::string& tmpSceneName, const std::string& tmpBundleName,
                            const std::string& tmpResName, float volume, float durationTime) {
  AudioEventMsg msg(MsgId(AudioEvent::SoundDOFade), tmpSceneName, tmpBundleName, tmpResName, volume,
                    durationTime);
  Send(msg);
}

}  // namespace gameplay

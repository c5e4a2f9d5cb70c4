#pragma once
// Registers the audio module with the program: AudioController (in place of the framework's placeholder)
// and AudioTool with the engine's component registry, gameplay::AudioManager as the manager of the audio
// range (MsgCenter attaches it in place of the framework's plain one), and the module's classes with the
// Lua binding (docs/scripting.md). Call after framework::RegisterComponents and before the first scene
// loads; calling it again is harmless.

namespace gameplay {

void RegisterAudioComponents();

// AudioEventMsg, AudioManager, AudioTool, AudioController and what scripts read of AudioSource
// (audio_lua.cpp).
void BindAudio();

}  // namespace gameplay

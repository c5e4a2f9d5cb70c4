#pragma once
// Records what the scene's audio sources sound into a WAV file (stereo, 32-bit float samples, kRate
// frames per second): `client run --audio-out FILE.wav`, and tests that listen to a run.
//
// Once per frame, in a frame service of the engine that was current at Open, it mixes (AudioMixer) the
// game time from the previous frame to this one with the voices and volumes the sources were left with
// by the previous frame, and appends it to the file. So the file covers game time 0 to the last frame's
// time, and a clip started in a frame is heard from that frame's time on. Open it before the first tween
// starts (the program opens it before the scene loads): frame services run in the order added, and a
// fade must be read before it takes its next step. What a frame's posted actions change (they run before
// the frame services) is heard from the start of the previous frame's span.
//
// The file's header is kept up to date after every write, so a run that is killed still leaves a
// playable file. Close it (destroy the recorder) before its engine ends.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "gameplay/audio/audio_mixer.h"

namespace gameplay {

class AudioRecorder {
 public:
  static constexpr int kRate = 48000;

  // nullptr with an error line when the file cannot be written.
  static std::unique_ptr<AudioRecorder> Open(const std::filesystem::path& path);
  ~AudioRecorder();
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  std::uint64_t FramesWritten() const { return mixer_.FramesRendered(); }
  // Also hands each frame's mix (interleaved stereo, kRate frames a second) to `listener`, e.g. an
  // audio device in a window run.
  void SetListener(std::function<void(const float* stereo, std::size_t frames)> listener) {
    listener_ = std::move(listener);
  }

 private:
  struct File;
  AudioRecorder(std::unique_ptr<File> file, engine::Engine& engine);
  void RenderFrame();

  std::unique_ptr<File> file_;
  engine::Engine* engine_;
  engine::Engine::FrameServiceId service_ = 0;
  AudioMixer mixer_{kRate};
  std::vector<float> buffer_;
  std::vector<engine::AudioSource*> sources_;
  bool writeFailed_ = false;
  std::function<void(const float*, std::size_t)> listener_;
};

}  // namespace gameplay

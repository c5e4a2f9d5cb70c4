/*
 * Writes the sound of a running scene to a WAV file through libsndfile, one block per engine
 * frame. Open creates the file and then the recorder, whose constructor hangs RenderFrame on the
 * engine as a frame service; the destructor takes it off again. RenderFrame collects the sources
 * under the scene roots, has the mixer fill a reused buffer, and passes that block first to the
 * listener and then to the file.
 */
#include "gameplay/audio/audio_recorder.h"

#include <sndfile.h>

#include "engine/log.h"

namespace gameplay {

struct AudioRecorder::File {
  SNDFILE* sound = nullptr;
  ~File() {
    if (sound) sf_close(sound);
  }
};

std::unique_ptr<AudioRecorder> AudioRecorder::Open(const std::filesystem::path& path) {
  if (!engine::Engine::HasCurrent()) {
    engine::log::Error("audio out {}: no engine to record", path.string());
    return nullptr;
  }
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = AudioMixer::kChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  // The owner exists before sf_open, so every way out of this function from here on closes an
  // opened handle.
  auto file = std::make_unique<File>();
  file->sound = sf_open(path.string().c_str(), SFM_WRITE, &info);
  if (!file->sound) {
    engine::log::Error("audio out {}: cannot write ({})", path.string(), sf_strerror(nullptr));
    return nullptr;
  }
  // libsndfile's PEAK chunk carries the time of writing, which would make two recordings of the same
  // run differ; the file is meant to be the same bytes every time.
  sf_command(file->sound, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  sf_command(file->sound, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  engine::log::Info("audio out {}: {} Hz stereo float", path.string(), kRate);
  return std::unique_ptr<AudioRecorder>(new AudioRecorder(std::move(file), engine::Engine::Current()));
}

AudioRecorder::AudioRecorder(std::unique_ptr<File> file, engine::Engine& engine)
    : file_(std::move(file)), engine_(&engine) {
  service_ = engine_->AddFrameService([this] { RenderFrame(); });
}

AudioRecorder::~AudioRecorder() {
  // The service's lambda holds this, so it has to go before the members it uses are destroyed.
  engine_->RemoveFrameService(service_);
}

void AudioRecorder::RenderFrame() {
  sources_.clear();
  for (engine::GameObject* root : engine_->Roots()) {
    for (engine::AudioSource* source : root->GetComponentsInChildren<engine::AudioSource>())
      sources_.push_back(source);
  }
  buffer_.clear();
  mixer_.RenderUntil(engine_->Time(), sources_, buffer_);
  // Empty when game time has not moved past the frames already rendered.
  if (buffer_.empty()) return;
  // The buffer counts floats, libsndfile counts frames: 1600 floats are 800 stereo frames.
  const auto frames = static_cast<sf_count_t>(buffer_.size() / AudioMixer::kChannels);
  if (listener_) listener_(buffer_.data(), static_cast<std::size_t>(frames));
  if (sf_writef_float(file_->sound, buffer_.data(), frames) != frames && !writeFailed_) {
    writeFailed_ = true;  // once: a full disk would otherwise fill the log as well
    engine::log::Error("audio out: write failed ({})", sf_strerror(file_->sound));
  }
}

}  // namespace gameplay

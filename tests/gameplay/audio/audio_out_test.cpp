// Hearing a run: the mixer's samples for the sources' voices, and the WAV file a scripted run leaves,
// read back and compared window by window with the volumes the run set.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio_source.h"
#include "gameplay/audio/audio_fixture.h"
#include "gameplay/audio/audio_mixer.h"
#include "gameplay/audio/audio_recorder.h"

namespace {

using audiotest::AudioTest;
using testsupport::MeanLevel;

constexpr double kFrame = 0.025;
constexpr int kRate = gameplay::AudioRecorder::kRate;
constexpr std::size_t kWindow = 1200;  // output frames per engine frame: 48000 / 40

// A clip whose sample i is i / 1000 (mono), so a rendered sample tells the clip position it came from.
std::shared_ptr<engine::AudioClip> Ramp(int frames, int frequency) {
  std::vector<float> data(frames);
  for (int i = 0; i < frames; ++i)
    data[i] = static_cast<float>(i) / 1000.0f;
  return engine::AudioClip::Create("ramp", 1, frequency, std::move(data));
}

class MixerTest : public ::testing::Test {
 protected:
  MixerTest() {
    engine::RegisterComponents();
    source_ = engine::GameObject::Create("speaker")->AddComponent<engine::AudioSource>();
  }
  std::vector<float> Render(double until) {
    std::vector<float> out;
    engine::AudioSource* sources[] = {source_};
    mixer_.RenderUntil(until, sources, out);
    return out;
  }
  engine::Engine engine_;
  engine::AudioSource* source_ = nullptr;
  gameplay::AudioMixer mixer_{8000};
};

TEST_F(MixerTest, AClipIsResampledFromItsStartAndEndsAfterItsLength) {
  source_->SetClip(Ramp(100, 4000));  // 25 ms at half the output rate
  source_->SetVolume(0.5f);
  engine_.Step(kFrame);
  source_->Play();  // position 0 at 0.025 s: output frame 200
  std::vector<float> out = Render(0.1);
  ASSERT_EQ(out.size(), 800u * 2);
  EXPECT_EQ(out[199 * 2], 0.0f);
  for (int k = 200; k < 398; ++k) {
    float expected = 0.5f * (k - 200) / 2000.0f;  // two output frames per clip frame, interpolated
    ASSERT_NEAR(out[k * 2], expected, 1e-6) << k;
    ASSERT_EQ(out[k * 2 + 1], out[k * 2]) << "a mono clip sounds on both channels";
  }
  for (int k = 400; k < 800; ++k)
    ASSERT_EQ(out[k * 2], 0.0f) << k;
  EXPECT_EQ(mixer_.FramesRendered(), 800u);
  EXPECT_TRUE(Render(0.1).empty());
}

TEST_F(MixerTest, ALoopWrapsAndAStopOrAPauseSilences) {
  source_->SetClip(Ramp(80, 8000));  // 10 ms
  source_->loop = true;
  source_->Play();
  std::vector<float> out = Render(0.03);
  for (int k = 0; k < 240; ++k)
    ASSERT_NEAR(out[k * 2], (k % 80) / 1000.0f, 1e-6) << k;
  source_->Pause();
  EXPECT_EQ(Render(0.04), std::vector<float>(160, 0.0f));
  source_->UnPause();
  source_->mute = true;
  EXPECT_EQ(Render(0.05), std::vector<float>(160, 0.0f));
  source_->mute = false;
  source_->Stop();
  EXPECT_EQ(Render(0.06), std::vector<float>(160, 0.0f));
}

TEST_F(MixerTest, OneShotsAddUpAndEachEndsByItself) {
  auto shortClip = engine::AudioClip::Create("short", 1, 8000, std::vector<float>(80, 0.25f));  // 10 ms
  auto longClip = engine::AudioClip::Create("long", 2, 8000, std::vector<float>(320, 0.5f));    // 20 ms
  source_->SetVolume(0.5f);
  source_->PlayOneShot(longClip);
  source_->PlayOneShot(shortClip, 2.0f);
  std::vector<float> out = Render(0.03);
  EXPECT_NEAR(out[0], 0.5f * 0.5f + 0.5f * 2.0f * 0.25f, 1e-6);
  EXPECT_NEAR(out[100 * 2], 0.25f, 1e-6);
  EXPECT_EQ(out[200 * 2], 0.0f);
}

// The client as `run --audio-out` has it, stepped by hand.
class AudioOutTest : public AudioTest {
 protected:
  std::filesystem::path Wav() const { return data_ / "run.wav"; }
};

// Music at 0.8 faded to 0 over two seconds: the window of each engine frame holds the level the fade
// gave the music in the frame before.
TEST_F(AudioOutTest, TheWavOfAScriptedRunShowsTheFadesEnvelope) {
  auto recorder = gameplay::AudioRecorder::Open(Wav());
  ASSERT_TRUE(recorder);
  Frame();
  Lua("audio:SetMusicVolume(0.8) audio:PlayMusic('Game', 'sounds', 'music.wav')");
  Frame();  // the archive opens and the music starts at this frame's time
  const auto startFrame = static_cast<std::size_t>(std::llround(engine_->Time() / kFrame));
  Lua("audio:MusicDOFade(0, 2)");
  FramesUntil(engine_->Time() + 2.5);
  const std::uint64_t written = recorder->FramesWritten();
  recorder.reset();

  testsupport::Sound sound = testsupport::ReadWav(Wav());
  ASSERT_EQ(sound.rate, kRate);
  ASSERT_EQ(sound.channels, 2);
  EXPECT_EQ(sound.Frames(), written);
  EXPECT_EQ(sound.Frames(), static_cast<std::size_t>(std::llround(engine_->Time() * kRate)));
  EXPECT_EQ(MeanLevel(sound, 0, startFrame * kWindow), 0.0) << "nothing before the music";
  const std::size_t windows = sound.Frames() / kWindow - startFrame;
  for (std::size_t k = 0; k < windows; ++k) {
    // The window after the fade's k-th step holds the volume that step wrote.
    double share = std::min(1.0, k * kFrame / 2.0);
    double expected = audiotest::kMusicLevel * 0.8 * (1 - share) * (1 - share);
    for (int channel = 0; channel < 2; ++channel)
      ASSERT_NEAR(MeanLevel(sound, (startFrame + k) * kWindow, kWindow, channel), expected, 1e-5)
          << "window " << k << " channel " << channel;
  }
}

TEST_F(AudioOutTest, SoundsOfTwoNamesAddUpAndARunGivesTheSameFileEveryTime) {
  std::string files[2];
  for (int run = 0; run < 2; ++run) {
    Restart();
    const auto wav = data_ / ("run" + std::to_string(run) + ".wav");
    auto recorder = gameplay::AudioRecorder::Open(wav);
    ASSERT_TRUE(recorder);
    Frame();
    Lua("audio:PlaySound('Game', 'sounds', 'click.wav') audio:PlaySound('Game', 'sounds', 'bell.wav')");
    Frames(50);  // 1.25 s: the bell (0.5 s) ends, then the click (1 s)
    recorder.reset();
    files[run] = testsupport::ReadFile(wav);
    testsupport::Sound sound = testsupport::ReadWav(wav);
    const std::size_t start = 2 * kWindow;  // the archive opened in the second frame
    EXPECT_NEAR(MeanLevel(sound, start, kRate / 2), audiotest::kClickLevel + audiotest::kBellLevel, 1e-6);
    EXPECT_NEAR(MeanLevel(sound, start + kRate / 2, kRate / 2, 1), audiotest::kClickLevel, 1e-6);
    EXPECT_EQ(MeanLevel(sound, start + kRate, sound.Frames()), 0.0);
  }
  EXPECT_EQ(files[0], files[1]);
}

TEST_F(AudioOutTest, AFileThatCannotBeWrittenIsRefused) {
  EXPECT_EQ(gameplay::AudioRecorder::Open(data_ / "no/such/folder/run.wav"), nullptr);
  ASSERT_EQ(capture_.Texts(engine::LogLevel::Error).size(), 1u);
  EXPECT_THAT(
      capture_.Texts(engine::LogLevel::Error)[0],
      ::testing::StartsWith("audio out " + (data_ / "no/such/folder/run.wav").string() + ": cannot write"));
}

}  // namespace

/*
 * Plays clips of silence on one AudioSource and moves game time on in fixed frames, checking when
 * playback ends, wraps, pauses or restarts. No test waits for real time: positions follow from the
 * number of frames stepped. Each test gets its own engine, source and 0.1 s clip from the fixture,
 * and the clip is attached by the test itself. The last test checks the list of voices, with their
 * starts and gains.
 */
#include "engine/audio_source.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;

class AudioSourceTest : public ::testing::Test {
 protected:
  AudioSourceTest() {
    // 0.1 s of silence at 1000 Hz; frames of 0.025 s make four frames one clip length.
    clip = AudioClip::Create("blip", 1, 1000, std::vector<float>(100));
    source = engine::GameObject::Create("audioSourceRoot")->AddComponent<AudioSource>();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      engine.Step(0.025);
  }

  // Members are built before the constructor body runs, so the engine already exists when the body
  // creates the game object. The source is a plain pointer to a component of that object and is
  // not owned here.
  engine::Engine engine;
  std::shared_ptr<AudioClip> clip;
  AudioSource* source;
};

TEST_F(AudioSourceTest, ANonLoopingClipStopsOnceItsLengthHasPassed) {
  source->SetClip(clip);
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  Frames(3);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->Time(), 0.075, 1e-9);
  Frames(1);  // 0.1 s: the clip has ended
  EXPECT_FALSE(source->IsPlaying());
  // A clip that has ended reports position 0, not its length.
  EXPECT_EQ(source->Time(), 0.0);
  Frames(2);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, ALoopingClipPlaysOnAndWraps) {
  source->SetClip(clip);
  source->loop = true;
  source->Play();
  Frames(10);  // 0.25 s
  EXPECT_TRUE(source->IsPlaying());
  // 0.25 s into a 0.1 s clip is two full rounds plus 0.05 s.
  EXPECT_NEAR(source->Time(), 0.05, 1e-9);
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsThePositionThroughGameTime) {
  source->SetClip(clip);
  source->Play();
  Frames(2);
  source->Pause();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_TRUE(source->IsPaused());
  // 0.5 s of game time, five times the clip's length: a pause that only hid the playing state
  // would have run out here.
  Frames(20);
  EXPECT_NEAR(source->Time(), 0.05, 1e-9);
  source->UnPause();
  Frames(1);
  EXPECT_TRUE(source->IsPlaying());
  Frames(1);  // 0.05 played before the pause + 0.05 after
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsAndSetTimeSeeks) {
  source->SetClip(clip);
  source->Play();
  Frames(3);
  // Without the restart, six frames would make 0.15 s and the clip would have ended.
  source->Play();  // from the beginning again
  Frames(3);
  EXPECT_TRUE(source->IsPlaying());
  source->SetTime(0.09);
  EXPECT_NEAR(source->Time(), 0.09, 1e-9);
  // 0.09 + 0.025 = 0.115 s, past the end at 0.1 s, so a single frame is enough after the seek.
  Frames(1);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, OneShotsCountAsPlayingWithoutChangingTheClip) {
  // 200 samples at 1000 Hz last 0.2 s, which is eight frames: still playing after seven (0.175 s),
  // ended after the eighth.
  auto longer = AudioClip::Create("long", 1, 1000, std::vector<float>(200));
  source->PlayOneShot(longer);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(source->Clip(), nullptr);
  Frames(7);
  EXPECT_TRUE(source->IsPlaying());
  Frames(1);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, NothingPlaysWithoutAClipOrWhileDisabled) {
  // Play without a clip leaves the source stopped. On a disabled source it also logs a warning,
  // checked below.
  source->Play();
  EXPECT_FALSE(source->IsPlaying());
  source->SetClip(clip);
  source->loop = true;
  source->Play();
  source->SetEnabled(false);  // disabling stops
  EXPECT_FALSE(source->IsPlaying());
  engine::LogCapture capture;
  source->Play();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_TRUE(
      capture.Contains(engine::LogLevel::Warning, "AudioSource: cannot play a disabled audio source"));
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysWhenEnabledAndAnotherClipStopsTheOldOne) {
  source->loop = true;
  source->SetClip(clip);
  source->SetEnabled(false);
  source->SetEnabled(true);  // playOnAwake is on by default
  EXPECT_TRUE(source->IsPlaying());
  // Setting another clip stops playback and does not start the new one, even with loop and
  // playOnAwake on; it takes Play or a new enabling.
  source->SetClip(AudioClip::Create("other", 1, 1000, std::vector<float>(100)));
  EXPECT_FALSE(source->IsPlaying());
  source->playOnAwake = false;
  source->SetEnabled(false);
  source->SetEnabled(true);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, VolumeIsClamped) {
  source->SetVolume(1.5f);
  EXPECT_EQ(source->Volume(), 1.0f);
  source->SetVolume(-0.5f);
  EXPECT_EQ(source->Volume(), 0.0f);
  // A value inside 0 to 1 is kept exactly.
  source->SetVolume(0.3f);
  EXPECT_EQ(source->Volume(), 0.3f);
}

}  // namespace

namespace {

// What a mixer hears: the clip keeps its start after it ran out (whoever asked IsPlaying first), never
// loops again once it has, and one-shots come with their own starts until they end.
TEST_F(AudioSourceTest, VoicesKeepTheClipsStartAfterItRanOutAndListTheOneShots) {
  source->SetClip(clip);
  source->SetVolume(0.5f);
  // Moves the clock off zero, so that a kept start of 0.025 s can be told from a default of 0.
  Frames(1);
  source->Play();  // at 0.025 s
  Frames(4);       // 0.125 s: ran out at 0.125
  EXPECT_FALSE(source->IsPlaying());
  source->loop = true;
  std::vector<AudioSource::Voice> voices = source->Voices(engine.Time());
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_NEAR(voices[0].startedAt, 0.025, 1e-9);
  EXPECT_FALSE(voices[0].loop);
  EXPECT_EQ(voices[0].gain, 0.5f);
  EXPECT_FALSE(source->IsPlaying()) << "setting loop does not bring a clip that ran out back";

  // Stop, unlike running out, removes the clip's voice from the list.
  source->Stop();
  EXPECT_TRUE(source->Voices(engine.Time()).empty());
  source->PlayOneShot(clip, 0.5f);
  Frames(2);
  source->PlayOneShot(clip);
  source->mute = true;
  voices = source->Voices(engine.Time());
  ASSERT_EQ(voices.size(), 2u);
  // The one-shots began two frames apart, 2 * 0.025 = 0.05 s. Mute sets the gain to 0 but keeps
  // the voices listed, so their timing goes on.
  EXPECT_NEAR(voices[1].startedAt - voices[0].startedAt, 0.05, 1e-9);
  EXPECT_EQ(voices[0].gain, 0.0f);
  // The first one-shot is now five frames old (0.125 s, over its 0.1 s), the second only three
  // (0.075 s).
  Frames(3);  // the first has ended: asked from now on, it is gone
  EXPECT_EQ(source->Voices(engine.Time()).size(), 1u);
}

}  // namespace

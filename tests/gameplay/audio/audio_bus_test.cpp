// Audio through scripts and the bus: AudioTool's records, the controller's clip requests, the manager's
// sources and volumes, and the volumes kept across a restart.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/prefs.h"
#include "framework/asset_reply.h"
#include "framework/component_bases.h"
#include "framework/msg_asset_res.h"
#include "gameplay/audio/audio_controller.h"
#include "gameplay/audio/audio_event_msg.h"
#include "gameplay/audio/audio_fixture.h"

namespace {

using audiotest::AudioTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Hears what reaches the audio range after the controller, and keeps a copy of each record.
struct AudioRecord {
  // The members' order matters: ProcessEvent fills this struct from a braced list by position, so
  // a member that moves must move there too.
  std::uint16_t id;
  std::string sceneName, bundleName, resName;
  float volume, durationTime;
};
class AudioListener : public framework::AudioBase {
  ENGINE_COMPONENT(AudioListener)
 public:
  std::vector<AudioRecord> heard;
  void Awake() override {
    // These are the ids of the seven operations AudioTool sends. 6006, 6007 and 6009 are left out
    // because the clip requests name them as reply ids, and ProcessEvent accepts nothing but an
    // AudioEventMsg.
    msgIDs = {6000, 6001, 6002, 6003, 6004, 6005, 6008};
    RegistSelf(this);
  }
  void ProcessEvent(framework::MsgBase& msg) override {
    auto* event = dynamic_cast<gameplay::AudioEventMsg*>(&msg);
    // A failed ASSERT returns from this void method, so a record of another type fails the test
    // and the null pointer below is not read.
    ASSERT_TRUE(event);
    heard.push_back(
        {msg.msgID, event->sceneName, event->bundleName, event->resName, event->volume, event->durationTime});
  }
};

// Hears the clip requests beside the asset loader.
struct ClipRequest {
  std::uint16_t id, backMsgID;
  bool isSingle;
  std::string sceneName, bundleName, resName, objName;
  // Keeps only whether a parent object was set, so the record holds no pointer to an object that
  // may be gone when the test reads it.
  bool hasParent;
};
class RequestListener : public framework::AssetBase {
  ENGINE_COMPONENT(RequestListener)
 public:
  std::vector<ClipRequest> heard;
  void Awake() override {
    // Listens to the clip request id alone; other asset messages would fail the cast to
    // MsgAssetRes below.
    msgIDs = {9001};
    RegistSelf(this);
  }
  void ProcessEvent(framework::MsgBase& msg) override {
    auto* request = dynamic_cast<framework::MsgAssetRes*>(&msg);
    ASSERT_TRUE(request);
    heard.push_back({msg.msgID, request->backMsgID, request->isSingle, request->sceneName,
                     request->bundleName, request->resName, request->objName,
                     request->parentObj.Get() != nullptr});
  }
};

// Looks a sound's source up by its resource name and gives null for a name without an entry. It
// uses find rather than operator[], which would add an empty entry and upset the checks on the
// list's size.
engine::AudioSource* Sound(const std::string& name) {
  auto& list = gameplay::AudioManager::Instance()->soundSourceList;
  auto found = list.find(name);
  return found == list.end() ? nullptr : found->second.Get();
}

TEST_F(AudioTest, AFirstRunWithAnEmptyStoreHasBothVolumesAtOne) {
  Frame();  // the manager's start
  auto& manager = Manager();
  EXPECT_EQ(manager.musicVolume, 1.0f);
  EXPECT_EQ(manager.soundVolume, 1.0f);
  ASSERT_TRUE(manager.audioSourceRoot);
  EXPECT_EQ(manager.audioSourceRoot->Name(), "audioSourceRoot");
  ASSERT_TRUE(manager.musicSource);
  EXPECT_EQ(manager.musicSource->GetGameObject(), manager.audioSourceRoot.Get());
  EXPECT_EQ(manager.musicSource->priority, 100);
  EXPECT_TRUE(manager.musicSource->loop);
  EXPECT_FALSE(manager.musicSource->playOnAwake);
  EXPECT_EQ(manager.musicSource->Volume(), 1.0f);
  EXPECT_THAT(manager.soundSourceList, IsEmpty());
  // The default of one must come from reading an empty store, not from writing it: starting the
  // manager leaves both keys absent.
  EXPECT_FALSE(engine::Prefs::Instance().HasKey("musicVolume"));
  EXPECT_FALSE(engine::Prefs::Instance().HasKey("soundVolume"));
  Lua("assert(AudioManager.Instance.musicVolume == 1 and AudioManager.Instance:GetSoundVolume() == 1)");
  EXPECT_THAT(capture_.Texts(engine::LogLevel::Error), IsEmpty());
}

TEST_F(AudioTest, AMusicVolumeIsStoredAtOnceAndTheNextRunStartsWithIt) {
  Frame();
  Lua("audio:SetMusicVolume(0.3)");
  EXPECT_FLOAT_EQ(Manager().musicVolume, 0.3f);
  EXPECT_FLOAT_EQ(Manager().musicSource->Volume(), 0.3f);
  EXPECT_FLOAT_EQ(engine::Prefs::Instance().GetFloat("musicVolume"), 0.3f);
  EXPECT_FALSE(engine::Prefs::Instance().HasKey("soundVolume"));

  // The restart replaces the engine and the scene but keeps the data folder, so the 0.3 read below
  // has to come from the stored value. The Frame after it is needed before the manager has its
  // volumes and music source.
  Restart();
  Frame();
  EXPECT_FLOAT_EQ(Manager().musicVolume, 0.3f);
  EXPECT_FLOAT_EQ(Manager().musicSource->Volume(), 0.3f);
  EXPECT_EQ(Manager().soundVolume, 1.0f);
  // Playing must keep the restored volume too, so it is checked once more on the sounding source.
  Lua("audio:PlayMusic('Game', 'sounds', 'music.wav')");
  Frame();
  EXPECT_TRUE(Manager().musicSource->IsPlaying());
  EXPECT_FLOAT_EQ(Manager().musicSource->Volume(), 0.3f);
}

TEST_F(AudioTest, ASoundVolumeReachesEverySourceMadeBeforeAndAfter) {
  Frame();
  // The archive is still closed for this first request, so the source is looked up only after a
  // Frame has let it open.
  Lua("audio:PlaySound('Game', 'sounds', 'click.wav')");
  Frame();
  ASSERT_TRUE(Sound("click.wav"));
  EXPECT_EQ(Sound("click.wav")->Volume(), 1.0f);
  EXPECT_EQ(Sound("click.wav")->priority, 128);
  Lua("audio:SetSoundVolume(0.4)");
  EXPECT_FLOAT_EQ(Sound("click.wav")->Volume(), 0.4f);
  Lua("audio:PlaySound('Game', 'sounds', 'bell.wav')");  // the archive is open: played inside the call
  ASSERT_TRUE(Sound("bell.wav"));
  EXPECT_FLOAT_EQ(Sound("bell.wav")->Volume(), 0.4f);
  EXPECT_EQ(Manager().musicSource->Volume(), 1.0f);
  EXPECT_FLOAT_EQ(engine::Prefs::Instance().GetFloat("soundVolume"), 0.4f);

  Restart();
  Frame();
  EXPECT_FLOAT_EQ(Manager().soundVolume, 0.4f);
  // GetSoundSource hands out a source for a name that has not been played, which shows that the
  // stored volume reaches a source made after the restart.
  EXPECT_FLOAT_EQ(Manager().GetSoundSource("new")->Volume(), 0.4f);
}

// A second request half-way through a one-second sound: PlaySound starts it again, PlaySoundOnceInTime
// leaves the first one playing and nothing else.
TEST_F(AudioTest, ASecondPlayRestartsTheSoundAndASecondPlayOnceInTimeDoesNot) {
  struct Case {
    const char* operation;
    // The check comes 1.25 s after the first start. A play repeated at 0.5 s lasts until 1.5 s and
    // is still heard; a sound left alone ended at 1.0 s.
    bool playingAfterTheFirstWouldEnd;
  } cases[] = {{"PlaySound", true}, {"PlaySoundOnceInTime", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // Each case begins with a new scene and a closed archive, so the second does not inherit the
    // first one's source.
    Restart();
    Frame();
    const std::string play = std::string("audio:") + c.operation + "('Game', 'sounds', 'click.wav')";
    Lua(play);
    Frame();
    // This pointer serves for the rest of the case, which relies on later plays of the same name
    // reusing the source; the size check below confirms there is just one.
    engine::AudioSource* click = Sound("click.wav");
    ASSERT_TRUE(click);
    ASSERT_TRUE(click->IsPlaying());
    const double firstStart = engine_->Time();
    FramesUntil(firstStart + 0.5);
    Lua(play);
    ASSERT_EQ(click->Voices(engine_->Time()).size(), 1u);  // one sound, never two over each other
    EXPECT_EQ(Manager().soundSourceList.size(), 1u);
    FramesUntil(firstStart + audiotest::kClickSeconds + 0.25);
    EXPECT_EQ(click->IsPlaying(), c.playingAfterTheFirstWouldEnd);
    // By 2.0 s the sound has ended in both cases, the restarted one at 1.5 s, so the next play
    // starts from silence.
    FramesUntil(firstStart + 2.0);
    EXPECT_FALSE(click->IsPlaying());
    Lua(play);  // once it ended, a play sounds again
    EXPECT_TRUE(click->IsPlaying());
  }
}

TEST_F(AudioTest, TwoNamesPlayTogetherOnTwoSources) {
  Frame();
  Lua("audio:PlaySound('Game', 'sounds', 'click.wav') audio:PlaySound('Game', 'sounds', 'bell.wav')");
  Frame();
  ASSERT_TRUE(Sound("click.wav") && Sound("bell.wav"));
  // Sources are kept per resource name, so a second name gets its own source and does not cut off
  // the first.
  EXPECT_NE(Sound("click.wav"), Sound("bell.wav"));
  EXPECT_TRUE(Sound("click.wav")->IsPlaying());
  EXPECT_TRUE(Sound("bell.wav")->IsPlaying());
  EXPECT_EQ(Sound("bell.wav")->Clip()->Name(), "bell.wav");
  EXPECT_FALSE(Manager().musicSource->IsPlaying());
}

TEST_F(AudioTest, AMusicFadeSilencesOverItsTimeAndTheNextPlayUsesTheStoredVolume) {
  Frame();
  Lua("audio:SetMusicVolume(0.8) audio:PlayMusic('Game', 'sounds', 'music.wav')");
  Frame();
  engine::AudioSource* music = Manager().musicSource.Get();
  ASSERT_TRUE(music->IsPlaying());
  const double start = engine_->Time();
  Lua("audio:MusicDOFade(0, 2)");
  FramesUntil(start + 1.0);
  // Eased out along a quadratic: at half the time, a quarter of the way is left.
  EXPECT_NEAR(music->Volume(), 0.8 * 0.25, 1e-5);
  FramesUntil(start + 2.0);
  EXPECT_EQ(music->Volume(), 0.0f);
  EXPECT_TRUE(music->IsPlaying());  // silent, not stopped
  // The fade moves only the source's volume. The manager's value and the stored one stay at 0.8,
  // and that is what the next play goes back to.
  EXPECT_FLOAT_EQ(Manager().musicVolume, 0.8f);
  EXPECT_FLOAT_EQ(engine::Prefs::Instance().GetFloat("musicVolume"), 0.8f);
  Lua("audio:PlayMusic('Game', 'sounds', 'music.wav')");
  EXPECT_FLOAT_EQ(music->Volume(), 0.8f);
  // A few more frames show that nothing of the finished fade writes over the volume the play has
  // just set.
  Frames(4);
  EXPECT_FLOAT_EQ(music->Volume(), 0.8f);
}

TEST_F(AudioTest, APlayOrAVolumeSetEndsTheFadeRunningOnTheSource) {
  Frame();
  Lua("audio:PlayMusic('Game', 'sounds', 'music.wav')");
  Frame();
  Lua("audio:MusicDOFade(0, 2)");
  Frames(10);
  Lua("audio:SetMusicVolume(0.5)");
  // Had the fade gone on, 20 frames would put it at 0.5 s of 2 s, a volume of about 0.75 * 0.75 =
  // 0.56 instead of 0.5.
  Frames(10);
  EXPECT_FLOAT_EQ(Manager().musicSource->Volume(), 0.5f);
  // The fade comes before the first play of click.wav, so it finds no source and must not affect
  // the play that follows it.
  Lua("audio:SoundDOFade('Game', 'sounds', 'click.wav', 0, 1) audio:PlaySound('Game', 'sounds', "
      "'click.wav')");
  Frame();
  Lua("audio:SoundDOFade('Game', 'sounds', 'click.wav', 0, 1)");
  Frames(2);
  Lua("audio:PlaySound('Game', 'sounds', 'click.wav')");
  // Twelve frames are 0.3 s of the one-second fade. If the play had not ended it, the volume would
  // be about 0.7 * 0.7 = 0.49.
  Frames(10);
  EXPECT_FLOAT_EQ(Sound("click.wav")->Volume(), 1.0f);
}

TEST_F(AudioTest, ASoundFadeChangesOnlyThatSourceAndANameNeverPlayedHasNothingToFade) {
  Frame();
  Lua("audio:SoundDOFade('Game', 'sounds', 'bell.wav', 0, 1)");
  EXPECT_THAT(capture_.Texts(engine::LogLevel::Warning),
              ElementsAre("SoundDOFade: no sound has played as bell.wav, nothing to fade"));
  // The refused fade must not create a source for the name as a side effect.
  EXPECT_EQ(Sound("bell.wav"), nullptr);
  Lua("audio:PlaySound('Game', 'sounds', 'click.wav') audio:PlaySound('Game', 'sounds', 'bell.wav')");
  Frame();
  Lua("audio:SoundDOFade('Game', 'sounds', 'bell.wav', 0, 0.25)");
  // Ten frames of 0.025 s are exactly the fade's 0.25 s, so the volume has arrived at zero and can
  // be compared without a tolerance.
  Frames(10);
  EXPECT_EQ(Sound("bell.wav")->Volume(), 0.0f);
  EXPECT_EQ(Sound("click.wav")->Volume(), 1.0f);
  EXPECT_EQ(Manager().soundVolume, 1.0f);
  EXPECT_FALSE(engine::Prefs::Instance().HasKey("soundVolume"));
}

TEST_F(AudioTest, SourcesTheSceneDestroyedAreMadeAgainOnTheNextRequest) {
  Frame();
  Lua("audio:PlaySound('Game', 'sounds', 'click.wav') audio:SetSoundVolume(0.5)");
  Frame();
  engine::Destroy(Manager().audioSourceRoot.Get());
  // The destroyed root goes away with this frame, and the sources on it and below it go too; only
  // then does the manager's handle test as empty.
  Frame();
  ASSERT_FALSE(Manager().audioSourceRoot);
  // The archive is already open, so both plays complete inside this call and the checks need no
  // further frame. The new sound source takes its 0.5 from the manager's volume, which outlived
  // the old sources.
  Lua("audio:PlayMusic('Game', 'sounds', 'music.wav') audio:PlaySound('Game', 'sounds', 'click.wav')");
  ASSERT_TRUE(Manager().audioSourceRoot && Manager().musicSource);
  EXPECT_EQ(Manager().musicSource->priority, 100);
  EXPECT_TRUE(Manager().musicSource->IsPlaying());
  ASSERT_TRUE(Sound("click.wav"));
  EXPECT_TRUE(Sound("click.wav")->IsPlaying());
  EXPECT_FLOAT_EQ(Sound("click.wav")->Volume(), 0.5f);
  EXPECT_THAT(capture_.Texts(engine::LogLevel::Error), IsEmpty());
}

TEST_F(AudioTest, TheToolSendsOneRecordPerOperationWithItsFields) {
  // The fixture has already attached the controller, so this listener registers after it. The
  // records arrive during the Lua call itself, and the test steps no frame before reading them.
  auto* listener = engine::GameObject::Create("Listener")->AddComponent<AudioListener>();
  Lua(R"(
    audio:PlayMusic('S', 'B', 'm.wav')
    audio:PlaySound('S', 'B', 's.wav')
    audio:PlaySoundOnceInTime('S', 'B', 'o.wav')
    audio:SetMusicVolume(0.25)
    audio:SetSoundVolume(0.5)
    audio:MusicDOFade(0.75, 2)
    audio:SoundDOFade('S', 'B', 'f.wav', 0.125, 3)
  )");
  // Turns a record into one line of text so that a mismatch prints readably. std::to_string writes
  // six decimals, and the volumes used, such as 0.125, are exact in binary, so the texts compare
  // reliably.
  auto key = [](const AudioRecord& r) {
    return std::to_string(r.id) + " " + r.sceneName + "|" + r.bundleName + "|" + r.resName + " " +
           std::to_string(r.volume) + " " + std::to_string(r.durationTime);
  };
  std::vector<std::string> keys;
  for (const AudioRecord& r : listener->heard)
    keys.push_back(key(r));
  // Fields an operation does not use are expected as empty strings and zeros, and the order is
  // that of the calls, which puts 6008 third.
  EXPECT_THAT(keys, ElementsAre("6000 S|B|m.wav 0.000000 0.000000", "6001 S|B|s.wav 0.000000 0.000000",
                                "6008 S|B|o.wav 0.000000 0.000000", "6002 || 0.250000 0.000000",
                                "6003 || 0.500000 0.000000", "6004 || 0.750000 2.000000",
                                "6005 S|B|f.wav 0.125000 3.000000"));
}

TEST_F(AudioTest, EachPlayAsksTheAssetLoaderForOneClipWithItsReplyId) {
  auto* requests = engine::GameObject::Create("Requests")->AddComponent<RequestListener>();
  Lua(R"(
    audio:PlayMusic('Game', 'sounds', 'music.wav')
    audio:PlaySound('Game', 'sounds', 'click.wav')
    audio:PlaySoundOnceInTime('Game', 'sounds', 'bell.wav')
  )");
  ASSERT_EQ(requests->heard.size(), 3u);
  // Matched by index with the names below: music answers to 6006, a plain sound to 6007 and a
  // once-in-time sound to 6009. The differing reply ids tell apart requests that otherwise have
  // the same form.
  const std::uint16_t backs[] = {6006, 6007, 6009};
  const char* names[] = {"music.wav", "click.wav", "bell.wav"};
  for (std::size_t i = 0; i < 3; ++i) {
    const ClipRequest& r = requests->heard[i];
    EXPECT_EQ(r.id, 9001);
    EXPECT_EQ(r.backMsgID, backs[i]);
    EXPECT_TRUE(r.isSingle);
    EXPECT_EQ(r.sceneName, "Game");
    EXPECT_EQ(r.bundleName, "sounds");
    EXPECT_EQ(r.resName, names[i]);
    EXPECT_EQ(r.objName, names[i]);
    EXPECT_FALSE(r.hasParent);
  }
  // The requests were seen before any frame had run; this one opens the archive, and the replies
  // then start all three clips.
  Frame();
  EXPECT_TRUE(Manager().musicSource->IsPlaying());
  EXPECT_TRUE(Sound("click.wav")->IsPlaying());
  EXPECT_TRUE(Sound("bell.wav")->IsPlaying());
}

TEST_F(AudioTest, AReplyThatIsNoClipPlaysNothing) {
  Frame();
  Lua("audio:PlayMusic('Game', 'sounds', 'music.wav')");
  Frame();
  ASSERT_TRUE(Manager().musicSource->IsPlaying());
  // Two ways to get no clip: note.txt is in the archive but is text, while missing.wav is not
  // there at all, so the loader's own warning precedes the controller's.
  Lua("audio:PlayMusic('Game', 'sounds', 'note.txt') audio:PlaySound('Game', 'sounds', 'missing.wav')");
  EXPECT_THAT(capture_.Texts(engine::LogLevel::Warning),
              ElementsAre("AudioController: note.txt is not an audio clip", "res not contain:missing.wav",
                          "AudioController: missing.wav is not an audio clip"));
  // The song that was playing does not carry on: a reply without a clip stops the music and clears
  // its clip.
  EXPECT_FALSE(Manager().musicSource->IsPlaying());
  EXPECT_EQ(Manager().musicSource->Clip(), nullptr);
  // The sound's source is made even though there is nothing to play on it.
  ASSERT_TRUE(Sound("missing.wav"));
  EXPECT_FALSE(Sound("missing.wav")->IsPlaying());
}

TEST_F(AudioTest, ScriptsMaySendTheRecordThemselvesAndARecordOfTheWrongKindIsRefused) {
  Frame();
  // The first message is built by hand and works like the tool's own. The second has a valid audio
  // id but the wrong type, so it is logged as an error and the music volume stays at one.
  Lua(R"(
    local host = GameObject.Find('Main'):GetComponent('LuaInterface')
    local msg = AudioEventMsg(6003, '', '', '', 0.75, 0)
    assert(msg.volume == 0.75 and msg:GetManager() == 6000)
    host:SendToMsg(msg)
    host:SendToMsg(LuaEventMsg(6002, 'loud'))
  )");
  EXPECT_FLOAT_EQ(Manager().soundVolume, 0.75f);
  EXPECT_EQ(Manager().musicVolume, 1.0f);
  EXPECT_THAT(capture_.Texts(engine::LogLevel::Error),
              ElementsAre("AudioController: msgid == 6002 is not an AudioEventMsg"));
}

TEST_F(AudioTest, UnloadClickDestroysTheFirstChildOfRootObj) {
  Frame();
  auto* controller = engine::GameObject::Find("Loaders")->GetComponent<gameplay::AudioController>();
  ASSERT_TRUE(controller);
  Lua("GameObject.Find('Loaders'):GetComponent('AudioController'):UnloadClick()");  // no RootObj: nothing
  engine::GameObject* root = engine::GameObject::Create("Panel");
  engine::GameObject::Create("first", root);
  engine::GameObject::Create("second", root);
  controller->RootObj = root;
  Lua("GameObject.Find('Loaders'):GetComponent('AudioController'):UnloadClick()");
  // The destroyed child leaves its parent only once the frame has run, so the count is read after
  // it.
  Frame();
  ASSERT_EQ(root->ChildCount(), 1u);
  EXPECT_EQ(root->Child(0)->Name(), "second");
  EXPECT_THAT(capture_.Texts(engine::LogLevel::Error), IsEmpty());
}

}  // namespace

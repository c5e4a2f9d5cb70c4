// Message ID ranges and the values of the event enumerations, which scripts and peers use as numbers.
#include "framework/events.h"

#include <gtest/gtest.h>

#include "framework/msg_base.h"

namespace framework {
namespace {

TEST(EventsTest, EnumerationValuesAreTheTablesNumbers) {
  struct Case {
    std::uint16_t id;
    int expected;
  };
  const Case cases[] = {
      {MsgId(ManagerID::GameManager), 0},
      {MsgId(ManagerID::UIManager), 3000},
      {MsgId(ManagerID::AudioManager), 6000},
      {MsgId(ManagerID::AssetManager), 9000},
      {MsgId(ManagerID::NetManager), 12000},
      {MsgId(ManagerID::LuaManager), 15000},
      {MsgId(UIEvent::CheckInitialFinish), 3000},
      {MsgId(UIEvent::ResLoadObject), 3001},
      {MsgId(UIEvent::ResLoadMaterial), 3002},
      {MsgId(UIEvent::MaxValue), 3003},
      {MsgId(UIEventQuillmere::Load), 3003},
      {MsgId(UIEventQuillmere::MaxValue), 3004},
      {MsgId(AudioEvent::PlayMusic), 6000},
      {MsgId(AudioEvent::PlaySound), 6001},
      {MsgId(AudioEvent::SetMusicVolume), 6002},
      {MsgId(AudioEvent::SetSoundVolume), 6003},
      {MsgId(AudioEvent::MusicDOFade), 6004},
      {MsgId(AudioEvent::SoundDOFade), 6005},
      {MsgId(AudioEvent::ReplyPlayMusic), 6006},
      {MsgId(AudioEvent::ReplyPlaySound), 6007},
      {MsgId(AudioEvent::PlaySoundOnceInTime), 6008},
      {MsgId(AudioEvent::ReplyPlaySoundOnceInTime), 6009},
      {MsgId(AudioEvent::MaxValue), 6010},
      {MsgId(AssetEvent::LoadObject), 9001},
      {MsgId(AssetEvent::LoadMaterial), 9002},
      {MsgId(AssetEvent::ReleaseSingleObj), 9003},
      {MsgId(AssetEvent::ReleaseBundleObj), 9004},
      {MsgId(AssetEvent::ReleaseSceneObj), 9005},
      {MsgId(AssetEvent::ReleaseSingleBundle), 9006},
      {MsgId(AssetEvent::ReleaseSceneBundle), 9007},
      {MsgId(AssetEvent::ReleaseAll), 9008},
      {MsgId(AssetEvent::LoadLuaScript), 9009},
      {MsgId(NetEvent::ConnectToLoginServer), 12000},
      {MsgId(NetEvent::DoAuth), 12001},
      {MsgId(NetEvent::SendRequest), 12002},
      {MsgId(NetEvent::ConnectToGameServer), 12003},
      {MsgId(NetEvent::RoleList), 12004},
      {MsgId(NetEvent::MaxValue), 12005},
      {MsgId(LuaEvent::ResLoadObject), 15000},
      {MsgId(LuaEvent::VersionInfoLoaded), 15001},
      {MsgId(LuaEvent::AssetBundleDownLoad), 15002},
      {MsgId(LuaEvent::AllAssetBundleDownLoad), 15003},
      {MsgId(LuaEvent::LoadLuaScript), 15004},
      {MsgId(LuaEvent::ValidateSuccess), 15005},
      {MsgId(LuaEvent::LoadImage), 15006},
      {MsgId(LuaEvent::AuthSuccess), 15007},
      {MsgId(LuaEvent::MaxValue), 15008},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.id, c.expected);
  static_assert(FrameTools::MsgSpan == 3000);
  static_assert(sizeof(UIEvent) == 4 && sizeof(ManagerID) == 4 && sizeof(LuaEvent) == 4);
}

TEST(EventsTest, ManagerOfAnIdIsItsRangeOf3000) {
  struct Case {
    std::uint16_t id;
    std::int32_t manager;
    const char* name;
  };
  for (Case c : {Case{0, 0, "GameManager"}, Case{2999, 0, "GameManager"}, Case{3000, 3000, "UIManager"},
                 Case{5999, 3000, "UIManager"}, Case{6000, 6000, "AudioManager"},
                 Case{9000, 9000, "AssetManager"}, Case{12004, 12000, "NetManager"},
                 Case{17999, 15000, "LuaManager"}, Case{18000, 18000, ""}, Case{65535, 63000, ""}}) {
    MsgBase msg(c.id);
    EXPECT_EQ(static_cast<std::int32_t>(msg.GetManager()), c.manager) << c.id;
    EXPECT_EQ(ManagerIDName(msg.GetManager()), c.name) << c.id;
  }
}

TEST(EventsTest, MessageConstructors) {
  EXPECT_EQ(MsgBase().msgID, 0);
  EXPECT_EQ(MsgBase(std::uint16_t{12002}).msgID, 12002);
  MsgBase fromEvent = LuaEvent::AuthSuccess;
  EXPECT_EQ(fromEvent.msgID, 15007);
  EXPECT_EQ(fromEvent.GetManager(), ManagerID::LuaManager);
}

}  // namespace
}  // namespace framework

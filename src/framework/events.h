#pragma once
// Message IDs: the six manager ranges and every event enumeration of the client.
//
// An ID is 16-bit; the range of 3000 it falls in names the manager that owns it (see ManagerOf). The
// enumerations are 32-bit like the IDs' home tables, and scoped because member names repeat across them
// (UIEvent::ResLoadObject and LuaEvent::ResLoadObject are different messages). A member called MaxValue
// marks the end of a range and is never sent.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

namespace framework {

struct FrameTools {
  static constexpr std::int32_t MsgSpan = 3000;
};

enum class ManagerID : std::int32_t {
  GameManager = 0,
  UIManager = 3000,
  AudioManager = 6000,
  AssetManager = 9000,
  NetManager = 12000,
  LuaManager = 15000,
};

// "GameManager", "UIManager", ...; empty for a value that names no manager (18000 and above).
std::string_view ManagerIDName(ManagerID id);

// The start of the range an ID falls in. For IDs of 18000 and above the result is no member of ManagerID.
constexpr ManagerID ManagerOf(std::uint16_t msgID) {
  return static_cast<ManagerID>(msgID / FrameTools::MsgSpan * FrameTools::MsgSpan);
}

enum class UIEvent : std::int32_t {
  CheckInitialFinish = 3000,
  ResLoadObject,
  ResLoadMaterial,
  MaxValue,
};

// Continues the UI range after UIEvent.
enum class UIEventQuillmere : std::int32_t {
  Load = 3003,
  MaxValue,
};

enum class AudioEvent : std::int32_t {
  PlayMusic = 6000,
  PlaySound,
  SetMusicVolume,
  SetSoundVolume,
  MusicDOFade,
  SoundDOFade,
  ReplyPlayMusic,
  ReplyPlaySound,
  PlaySoundOnceInTime,
  ReplyPlaySoundOnceInTime,
  MaxValue,
};

// Every request carries an MsgAssetRes. The range has no member at 9000 and no MaxValue.
enum class AssetEvent : std::int32_t {
  LoadObject = 9001,
  LoadMaterial,
  ReleaseSingleObj,
  ReleaseBundleObj,
  ReleaseSceneObj,
  ReleaseSingleBundle,
  ReleaseSceneBundle,
  ReleaseAll,
  LoadLuaScript,
};

enum class NetEvent : std::int32_t {
  ConnectToLoginServer = 12000,
  DoAuth,
  SendRequest,
  ConnectToGameServer,
  RoleList,
  MaxValue,
};

enum class LuaEvent : std::int32_t {
  ResLoadObject = 15000,
  VersionInfoLoaded,
  AssetBundleDownLoad,
  AllAssetBundleDownLoad,
  LoadLuaScript,
  ValidateSuccess,
  LoadImage,
  AuthSuccess,
  MaxValue,
};

// The Lua events by name, in ID order, for what describes them to script authors (client api).
inline constexpr std::pair<const char*, LuaEvent> kLuaEventNames[] = {
    {"ResLoadObject", LuaEvent::ResLoadObject},
    {"VersionInfoLoaded", LuaEvent::VersionInfoLoaded},
    {"AssetBundleDownLoad", LuaEvent::AssetBundleDownLoad},
    {"AllAssetBundleDownLoad", LuaEvent::AllAssetBundleDownLoad},
    {"LoadLuaScript", LuaEvent::LoadLuaScript},
    {"ValidateSuccess", LuaEvent::ValidateSuccess},
    {"LoadImage", LuaEvent::LoadImage},
    {"AuthSuccess", LuaEvent::AuthSuccess},
};
static_assert(std::size(kLuaEventNames) ==
              static_cast<std::size_t>(static_cast<std::int32_t>(LuaEvent::MaxValue) -
                                       static_cast<std::int32_t>(LuaEvent::ResLoadObject)));

// The message ID of an event member.
template <class E>
requires std::is_enum_v<E>
constexpr std::uint16_t MsgId(E e) {
  return static_cast<std::uint16_t>(static_cast<std::int32_t>(e));
}

}  // namespace framework

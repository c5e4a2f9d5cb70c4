#pragma once
// The scripts' network facade: asks for the login and game connections, the authentication, the role
// list and game requests (as bus messages for the Tcp component), and keeps small texts in the engine's
// persistent store. Main thread.
//
// The account-service operations and the version loading (net_tool_account.cpp) block the main thread
// for one request each, up to the service's time-outs (tcp_login.h). Each first sets the device
// identifier the request sends (U3DUtil), as the log-in path chose it.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "framework/msg_base.h"
#include "net/net_context.h"
#include "net/tcp_login.h"
#include "script/stack.h"

namespace lua {
class LuaInterface;
}

namespace net {

class NetTool : public engine::Component {
  ENGINE_COMPONENT(NetTool)

 public:
  // Persistent key of the last chosen game server host.
  static constexpr std::string_view kGameServerKey = "GameServerIP";
  static constexpr std::string_view kChannel = kChannelName;

  // The scene object carrying the LuaInterface the requests are sent through.
  engine::Ref<engine::GameObject> selfObj;

  // The live NetTool, or nullptr.
  static NetTool* Instance() { return instance_; }
  ~NetTool() override;

  void Awake() override;
  void Start() override;

  void ConnectToAccountServer();
  void ConnectToGameServer();
  void DoAuth(std::string_view deviceID, std::string_view playerIDStr);
  void RoleList(std::string_view deviceID);
  // Dropped with a log line until SetGameAuthSuccess(true).
  void SendRequest(std::string_view moduleName, std::string_view messageName, const script::Bytes& data);
  bool GameAuthSuccess() const { return gameAuthSuccess_; }
  void SetGameAuthSuccess(bool value) { gameAuthSuccess_ = value; }

  // GameHost of the chosen server set ("" before the choice).
  std::string GetGameServers() const;
  std::string GetHisGameServer() const;
  // Makes the host the game connection's target and stores it for the next run.
  void SetHisGameServer(std::string gameServerIP);
  void SaveToLocalDB(std::string_view key, std::string_view content);
  std::string GetFromLocalDB(std::string_view key) const;
  // The account service, one blocking request each (the settings name the service).
  ServiceResult Login(std::string_view deviceID, std::string_view password);
  // The device's own identifier (or the desktop test one) from now on.
  void VisitorLogin();
  // The store channel's identifier from now on.
  void ChannelLogin(std::string_view deviceID);
  ServiceResult ForgetPassword(std::string_view deviceID, std::string_view password,
                               std::string_view verificationCode);
  ServiceResult MobileRegister(std::string_view deviceID, std::string_view password,
                               std::string_view verificationCode);
  ServiceResult GetVerificationCode(std::string_view deviceID);
  // Starts the version loading: the version request (blocking), then, on a later frame, LuaEvent
  // VersionInfoLoaded (15001) with the VersionInfo JSON text. A reply shorter than 20 characters and a
  // failed request raise nothing; a refused request raises the event with an empty text, which no
  // reply can give.
  void LoadVersion();

  static constexpr std::size_t kMinVersionReplyCharacters = 20;

  bool IsTest() const { return false; }
  std::string GetChannel() const { return std::string(kChannel); }

  lua::LuaInterface* LuaInterface();

 private:
  // Enters the bus through the LuaInterface; logged and dropped when there is none.
  void Send(framework::MsgBase& msg);
  engine::Routine LoadVersionRoutine();

  static inline NetTool* instance_ = nullptr;
  engine::Ref<lua::LuaInterface> luaInterface_;
  bool gameAuthSuccess_ = false;
};

}  // namespace net

// NetTool's account-service operations and the version loading.

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "framework/events.h"
#include "framework/settings.h"
#include "lua/lua_interface.h"
#include "net/net_tool.h"
#include "net/u3d_util.h"
#include "net/utf8_text.h"

namespace net {
namespace {

// Each operation gets a new TcpLogin built from the settings current at that moment, so no request
// state carries over to the next.
TcpLogin NewRequest() {
  return TcpLogin(framework::Settings::Current());
}

}  // namespace

ServiceResult NetTool::Login(std::string_view deviceID, std::string_view password) {
  // Must come before the request, which is handed only the password. The identifier stays set
  // afterwards, whatever the outcome, and LoadVersionRoutine reads it too.
  U3DUtil::SetDeviceID(std::string(deviceID));
  return NewRequest().Login(password);
}

// Makes no request, so it returns no result; only the identifier for later requests changes.
void NetTool::VisitorLogin() {
  U3DUtil::SetDeviceID("");
}

void NetTool::ChannelLogin(std::string_view deviceID) {
  U3DUtil::SetDeviceID(std::string(deviceID));
}

ServiceResult NetTool::ForgetPassword(std::string_view deviceID, std::string_view password,
                                      std::string_view verificationCode) {
  U3DUtil::SetDeviceID(std::string(deviceID));
  return NewRequest().ForgetPassword(password, verificationCode);
}

ServiceResult NetTool::MobileRegister(std::string_view deviceID, std::string_view password,
                                      std::string_view verificationCode) {
  U3DUtil::SetDeviceID(std::string(deviceID));
  return NewRequest().MobileRegister(password, verificationCode);
}

ServiceResult NetTool::GetVerificationCode(std::string_view deviceID) {
  U3DUtil::SetDeviceID(std::string(deviceID));
  return NewRequest().GetVerificationCode();
}

void NetTool::LoadVersion() {
  StartRoutine(LoadVersionRoutine());
}

engine::Routine NetTool::LoadVersionRoutine() {
  // Used only before the co_await, so the reference need not outlast the suspension.
  const framework::Settings& settings = framework::Settings::Current();
  const std::string deviceType =
      engine::PlatformFolderName(engine::Engine::Current().Application().Platform());
  const ServiceResult result =
      NewRequest().GetVersionInfo(deviceType, settings.channel, U3DUtil::GetDeviceID(), settings.gameCode);
  std::string content;
  switch (result.status) {
    case ServiceResult::Status::Failed:
      co_return;  // logged by the request
    case ServiceResult::Status::Refused:
      break;  // the empty text tells the scripts; the log has the service's line
    case ServiceResult::Status::Reply:
      // Counts characters, not bytes: 19 characters are too few even when they take more than 20
      // bytes, and exactly 20 pass.
      if (utf8::CharacterCount(result.text) < kMinVersionReplyCharacters) {
        engine::log::Warning("version reply too short: {} characters", utf8::CharacterCount(result.text));
        co_return;
      }
      content = result.text;
      break;
  }
  // The request may finish before selfObj carries a LuaInterface, so the result waits here for
  // one. The condition holds when the routine resumes, which is why the next line uses the pointer
  // without a null check.
  co_await engine::Until{[this] { return LuaInterface() != nullptr; }};
  LuaInterface()->SendLuaEventMsg(framework::MsgId(framework::LuaEvent::VersionInfoLoaded), content);
}

}  // namespace net

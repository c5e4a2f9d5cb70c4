/*
 * Offers scripts each NetTool operation twice under the same name: as a method of an instance and
 * as a function on the class table. The table functions find the component through Live on each
 * call. In both forms the account requests pass their result through ToScript, which turns it into
 * a text and a reason. The two lists are written out separately, so an operation added to one must
 * be added to the other as well.
 */
#include <optional>
#include <string>
#include <tuple>

#include "engine/log.h"
#include "net/lua_bindings.h"
#include "net/net_tool.h"
#include "script/class.h"

namespace net {
namespace {

// NetTool.X(...) on the class table calls X on the live component, so scripts need no handle to it.
NetTool& Live() {
  // Fetched on each call and not kept, because the component can go: its destructor sets the
  // instance pointer back to null.
  NetTool* tool = NetTool::Instance();
  // Covers calls made before a NetTool is awake or after it is gone. The Instance property
  // differs: it hands out the null pointer and does not throw.
  if (!tool) throw std::runtime_error("no NetTool in the scene");
  return *tool;
}

// An account reply reaches the script as its text; a failure as nil and the reason (the refusal of the
// version request never comes this way).
using ScriptReply = std::tuple<std::optional<std::string>, std::optional<std::string>>;
// Exactly one of the two values is set: a reply "ok" gives ("ok", nil), a failure with the text
// "timeout" gives (nil, "timeout"). An empty reply still counts as a value, so scripts should
// compare the first result with nil.
ScriptReply ToScript(ServiceResult result) {
  if (result.status == ServiceResult::Status::Reply) return {std::move(result.text), std::nullopt};
  return {std::nullopt, std::move(result.text)};
}

}  // namespace

// Operations whose parameters and result need no conversion are bound by member pointer; those
// that return a ServiceResult need a lambda around ToScript.
void BindNetTool() {
  script::Class<NetTool>("NetTool")
      .StaticProperty("Instance", [] { return NetTool::Instance(); })
      .Method("ConnectToAccountServer", &NetTool::ConnectToAccountServer)
      .Method("ConnectToGameServer", &NetTool::ConnectToGameServer)
      .Method("DoAuth", &NetTool::DoAuth)
      .Method("RoleList", &NetTool::RoleList)
      .Method("SendRequest", &NetTool::SendRequest)
      .Method("GameAuthSuccess", &NetTool::GameAuthSuccess)
      .Method("SetGameAuthSuccess", &NetTool::SetGameAuthSuccess)
      .Method("GetGameServers", &NetTool::GetGameServers)
      .Method("GetHisGameServer", &NetTool::GetHisGameServer)
      .Method("SetHisGameServer", &NetTool::SetHisGameServer)
      .Method("SaveToLocalDB", &NetTool::SaveToLocalDB)
      .Method("GetFromLocalDB", &NetTool::GetFromLocalDB)
      .Method("Login", [](NetTool& tool, std::string_view deviceID,
                          std::string_view password) { return ToScript(tool.Login(deviceID, password)); })
      .Method("VisitorLogin", &NetTool::VisitorLogin)
      .Method("ChannelLogin", &NetTool::ChannelLogin)
      .Method("ForgetPassword",
              [](NetTool& tool, std::string_view deviceID, std::string_view password, std::string_view code) {
                // Blocks the calling script until the request has ended, since the result is
                // returned directly and not through an event.
                return ToScript(tool.ForgetPassword(deviceID, password, code));
              })
      .Method("MobileRegister",
              [](NetTool& tool, std::string_view deviceID, std::string_view password, std::string_view code) {
                return ToScript(tool.MobileRegister(deviceID, password, code));
              })
      .Method("GetVerificationCode",
              [](NetTool& tool, std::string_view deviceID) {
                // Failed and Refused both arrive as nil plus a text; the status itself does not
                // reach the script.
                return ToScript(tool.GetVerificationCode(deviceID));
              })
      .Method("LoadVersion", &NetTool::LoadVersion)
      .Method("IsTest", &NetTool::IsTest)
      .Method("GetChannel", &NetTool::GetChannel)
      .Static("ConnectToAccountServer", [] { Live().ConnectToAccountServer(); })
      .Static("ConnectToGameServer", [] { Live().ConnectToGameServer(); })
      .Static("DoAuth",
              [](std::string_view deviceID, std::string_view player) { Live().DoAuth(deviceID, player); })
      .Static("RoleList", [](std::string_view deviceID) { Live().RoleList(deviceID); })
      .Static("SendRequest",
              [](std::string_view moduleName, std::string_view messageName, const script::Bytes& data) {
                // Two outcomes to tell apart: with no NetTool this throws, but before the game
                // authentication is marked successful it returns normally and the request is only
                // logged.
                Live().SendRequest(moduleName, messageName, data);
              })
      .Static("GameAuthSuccess", [] { return Live().GameAuthSuccess(); })
      .Static("SetGameAuthSuccess", [](bool value) { Live().SetGameAuthSuccess(value); })
      .Static("GetGameServers", [] { return Live().GetGameServers(); })
      .Static("GetHisGameServer", [] { return Live().GetHisGameServer(); })
      .Static("SetHisGameServer", [](std::string host) { Live().SetHisGameServer(std::move(host)); })
      .Static("SaveToLocalDB",
              [](std::string_view key, std::string_view content) { Live().SaveToLocalDB(key, content); })
      .Static("GetFromLocalDB", [](std::string_view key) { return Live().GetFromLocalDB(key); })
      .Static("Login", [](std::string_view deviceID,
                          std::string_view password) { return ToScript(Live().Login(deviceID, password)); })
      .Static("VisitorLogin", [] { Live().VisitorLogin(); })
      .Static("ChannelLogin", [](std::string_view deviceID) { Live().ChannelLogin(deviceID); })
      .Static("ForgetPassword",
              [](std::string_view deviceID, std::string_view password, std::string_view code) {
                // Live runs before the request, so a missing NetTool raises an error here; the
                // nil-and-reason pair reports only what the request itself returned.
                return ToScript(Live().ForgetPassword(deviceID, password, code));
              })
      .Static("MobileRegister",
              [](std::string_view deviceID, std::string_view password, std::string_view code) {
                return ToScript(Live().MobileRegister(deviceID, password, code));
              })
      .Static("GetVerificationCode",
              [](std::string_view deviceID) { return ToScript(Live().GetVerificationCode(deviceID)); })
      .Static("LoadVersion", [] { Live().LoadVersion(); })
      .Static("IsTest", [] { return Live().IsTest(); })
      .Static("GetChannel", [] { return Live().GetChannel(); });
}

}  // namespace net

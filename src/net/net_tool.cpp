/*
 * Turns script calls into bus messages and keeps small texts in the engine preferences. The
 * connection, authentication, role-list and game requests each build a message and pass it to
 * Send, which forwards it through the LuaInterface on selfObj. Game requests must also pass the
 * gameAuthSuccess_ flag.
 */
#include "net/net_tool.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "framework/events.h"
#include "framework/session.h"
#include "lua/lua_interface.h"
#include "net/msg_tcp_event.h"

namespace net {

using framework::MsgId;
using framework::NetEvent;

NetTool::~NetTool() {
  if (instance_ == this) instance_ = nullptr;
}

void NetTool::Awake() {
  instance_ = this;
}

void NetTool::Start() {
  // Called only to cache the interface; the result is not needed here.
  LuaInterface();
}

// A lookup that finds nothing leaves luaInterface_ empty, so the next call tries again. Callers
// must handle null.
lua::LuaInterface* NetTool::LuaInterface() {
  // Looked up before the first frame; a script that calls in earlier (from its awake) finds it here too.
  if (!luaInterface_ && selfObj) luaInterface_ = selfObj->GetComponent<lua::LuaInterface>();
  return luaInterface_.Get();
}

void NetTool::Send(framework::MsgBase& msg) {
  if (lua::LuaInterface* host = LuaInterface()) {
    host->SendToMsg(msg);
  } else {
    engine::log::Error("NetTool has no LuaInterface, msgid == {} dropped", msg.msgID);
  }
}

void NetTool::ConnectToAccountServer() {
  framework::MsgBase msg(NetEvent::ConnectToLoginServer);
  Send(msg);
}

void NetTool::ConnectToGameServer() {
  framework::MsgBase msg(NetEvent::ConnectToGameServer);
  Send(msg);
}

void NetTool::DoAuth(std::string_view deviceID, std::string_view playerIDStr) {
  // One text carries both values: "dev1" and "42" travel as "dev1|42".
  MsgTcpEvent msg(MsgId(NetEvent::DoAuth), std::string(deviceID) + "|" + std::string(playerIDStr));
  Send(msg);
}

void NetTool::RoleList(std::string_view deviceID) {
  MsgTcpEvent msg(MsgId(NetEvent::RoleList), std::string(deviceID));
  Send(msg);
}

void NetTool::SendRequest(std::string_view moduleName, std::string_view messageName,
                          const script::Bytes& data) {
  if (!gameAuthSuccess_) {
    engine::log::Info("{} {} false!!", moduleName, messageName);
    return;
  }
  // The text part stays empty: the body travels as bytes, with the names beside it.
  MsgTcpEvent msg(MsgId(NetEvent::SendRequest), "");
  msg.byteContent = data;
  msg.moduleName = std::string(moduleName);
  msg.messageName = std::string(messageName);
  Send(msg);
}

std::string NetTool::GetGameServers() const {
  const auto url = framework::Session::Instance().CurGameUrl();
  return url ? url->GameHost : std::string();
}

std::string NetTool::GetHisGameServer() const {
  return engine::Prefs::Instance().GetString(kGameServerKey);
}

void NetTool::SetHisGameServer(std::string gameServerIP) {
  // Stored before the move below, which may leave the string empty.
  engine::Prefs::Instance().SetString(kGameServerKey, gameServerIP);
  framework::Session::Instance().SetGameHost(std::move(gameServerIP));
}

void NetTool::SaveToLocalDB(std::string_view key, std::string_view content) {
  // Shares the store with kGameServerKey, so writing under that key also changes what
  // GetHisGameServer returns.
  engine::Prefs::Instance().SetString(key, content);
}

std::string NetTool::GetFromLocalDB(std::string_view key) const {
  return engine::Prefs::Instance().GetString(key);
}

}  // namespace net

#include "net/net_msg_behaviour.h"

#include "engine/game_object.h"
#include "engine/text_asset.h"
#include "framework/session.h"
#include "lua/script_binding.h"

namespace net {

NetMsgBehaviour::NetMsgBehaviour() : msgList_(std::make_shared<MsgQueue>()) {}

NetMsgBehaviour::~NetMsgBehaviour() {
  MsgQueue::ClearCurrent(msgList_.get());
  if (instance_ == this) instance_ = nullptr;
}

void NetMsgBehaviour::Awake() {
  instance_ = this;
  MsgQueue::SetCurrent(msgList_);
  script::LuaEnv& env = framework::Session::Instance().LuaEnv();
  scriptEnv = lua::NewScriptEnv(env);
  scriptEnv.Set("self", static_cast<engine::Component*>(this));
  if (!lua::RunScript(env, luaScript, scriptEnv, "NetMsgBehaviour on " + GetGameObject()->Path())) return;
  recvMsg_ = lua::Lookup<HandlerSignature>(scriptEnv, "recvMsg");
  errorMsg_ = lua::Lookup<HandlerSignature>(scriptEnv, "errorMsg");
  networkMsg_ = lua::Lookup<HandlerSignature>(scriptEnv, "networkMsg");
}

void NetMsgBehaviour::Update() {
  lua::TickIfDue(lastGCTime, GCInterval, framework::Session::Instance().LuaEnv());
  Deliver();
}

void NetMsgBehaviour::Deliver() {
  msgList_->Drain([this](const MsgInfo& m) {
    const ScriptHandler& handler =
        m.code == MsgInfo::kNetworkErrorCode ? networkMsg_ : (m.code == 0 ? recvMsg_ : errorMsg_);
    if (handler) handler(m.msgType, m.moduleID, m.msgID, std::span<const std::uint8_t>(m.content));
  });
}

void NetMsgBehaviour::OnDestroy() {
  networkMsg_.Reset();
  recvMsg_.Reset();
  errorMsg_.Reset();
  scriptEnv.Reset();
  MsgQueue::ClearCurrent(msgList_.get());
  if (instance_ == this) instance_ = nullptr;
}

void NetMsgBehaviour::PushMsg(std::int32_t msgType, std::int32_t moduleID, std::int32_t msgID,
                              std::int32_t code, const std::uint8_t* content, std::size_t contentLength) {
  msgList_->PushMsg(msgType, moduleID, msgID, code, content, contentLength);
}

void NetMsgBehaviour::OnNetworkError(std::string_view data) {
  msgList_->OnNetworkError(data);
}

}  // namespace net

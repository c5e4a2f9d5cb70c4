#include "net/net_manager.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "framework/lua_event_msg.h"
#include "net/frame.h"
#include "net/msg_queue.h"
#include "net/net_events.h"
#include "net/protocol_behaviour.h"
#include "net/tcp_client.h"

namespace net {

NetManager* NetManager::Instance() {
  return dynamic_cast<NetManager*>(framework::NetManager::Instance());
}

NetManager::NetManager() : context_(NetContext::Create()) {}

NetManager::~NetManager() {
  context_->Shutdown();
}

void NetManager::Awake() {
  framework::NetManager::Awake();
  // The engine outlives this component, and the sink is detached in OnDestroy before the component goes,
  // so the worker-side closure never sees either of them freed. The queued action re-checks the manager
  // through its handle on the main thread. The events travel in the received-message queue, in order
  // with the frames and connection errors around them; without a queue there is nothing to keep order
  // with, and the engine's main-thread queue takes them.
  context_->SetEventSink([engine = &engine::Engine::Current(), self = engine::Ref<NetManager>(this)](
                             std::uint16_t id, std::string content) {
    auto send = [self, id, content = std::move(content)] {
      if (NetManager* manager = self.Get()) manager->SendLuaEvent(id, content);
    };
    if (auto queue = MsgQueue::Current()) {
      queue->PushAction(std::move(send));
    } else {
      engine->Post(std::move(send));
    }
  });
}

void NetManager::OnDestroy() {
  framework::NetManager::OnDestroy();
  context_->Shutdown();
}

void NetManager::SendLuaEvent(std::uint16_t id, const std::string& content) {
  framework::LuaEventMsg msg(id, content);
  SendMsg(msg);
}

void NetManager::resetTCPClient() {
  context_->resetTCPClient();
}
void NetManager::ConnectLoginServer() {
  context_->ConnectLoginServer();
}
void NetManager::ConnectGameServer() {
  context_->ConnectGameServer();
}
void NetManager::DoAuth(std::string_view content) {
  context_->DoAuth(content);
}
void NetManager::RoleList(std::string_view deviceID) {
  context_->RoleList(deviceID);
}
void NetManager::SendData(std::string_view data) {
  context_->SendData(data);
}
void NetManager::SendBytes(std::vector<std::uint8_t> bytes) {
  context_->SendBytes(std::move(bytes));
}
std::shared_ptr<TcpClient> NetManager::Client() const {
  return context_->Client();
}

void NetManager::SendRequest(std::string_view moduleName, std::string_view messageName,
                             const std::vector<std::uint8_t>& data) {
  ProtocolBehaviour* protocol = ProtocolBehaviour::Instance();
  if (!protocol || !protocol->Ready()) {
    engine::log::Error("no protocol script, request {} {} dropped", moduleName, messageName);
    return;
  }
  const std::int32_t m = protocol->GetModuleID(moduleName);
  const std::int32_t i = protocol->GetMsgID(messageName);
  auto frame = EncodeFrame(FrameHeader::kRequestType, static_cast<std::uint16_t>(m & 0xFFFF),
                           static_cast<std::uint16_t>(i & 0xFFFF), 0, data);
  if (!frame) {
    engine::log::Error("request body too long: {} bytes, request {} {} dropped", data.size(), moduleName,
                       messageName);
    return;
  }
  events::RequestSent(moduleName, messageName, static_cast<std::uint16_t>(m & 0xFFFF),
                      static_cast<std::uint16_t>(i & 0xFFFF), data.size());
  context_->SendBytes(std::move(*frame));
}

}  // namespace net

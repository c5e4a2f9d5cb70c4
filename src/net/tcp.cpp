/*
 * Receives network requests from the message bus and forwards them to the NetManager instance.
 * Awake subscribes to five message IDs; ProcessEvent picks the manager call by ID and unpacks the
 * event's fields as its arguments.
 */
#include "net/tcp.h"

#include "engine/log.h"
#include "framework/events.h"
#include "net/msg_tcp_event.h"
#include "net/net_manager.h"

namespace net {

using framework::MsgId;
using framework::NetEvent;

void Tcp::Awake() {
  // RegistSelf is passed no IDs, so the list is filled before the call.
  msgIDs = {MsgId(NetEvent::ConnectToLoginServer), MsgId(NetEvent::ConnectToGameServer),
            MsgId(NetEvent::DoAuth), MsgId(NetEvent::SendRequest), MsgId(NetEvent::RoleList)};
  RegistSelf(this);
}

void Tcp::ProcessEvent(framework::MsgBase& tmpMsg) {
  NetManager* manager = NetManager::Instance();
  if (!manager) {
    engine::log::Error("no network manager, msgid == {} dropped", tmpMsg.msgID);
    return;
  }
  // DoAuth, SendRequest and RoleList carry a MsgTcpEvent; anything else under those IDs is a sender's
  // mistake and is refused rather than read as one.
  auto* tcpEvent = dynamic_cast<MsgTcpEvent*>(&tmpMsg);
  switch (static_cast<NetEvent>(tmpMsg.msgID)) {
    case NetEvent::ConnectToLoginServer:
      manager->ConnectLoginServer();
      break;
    case NetEvent::ConnectToGameServer:
      manager->ConnectGameServer();
      break;
    case NetEvent::DoAuth:
      if (tcpEvent) manager->DoAuth(tcpEvent->content);
      break;
    case NetEvent::SendRequest:
      if (tcpEvent) manager->SendRequest(tcpEvent->moduleName, tcpEvent->messageName, tcpEvent->byteContent);
      break;
    case NetEvent::RoleList:
      if (tcpEvent) manager->RoleList(tcpEvent->content);
      break;
    default:
      // Returning here skips the check below, so an ID outside the five is ignored without a log
      // line.
      return;
  }
  // The two connect requests carry no data and are exempt. A SendRequest sent as a plain MsgBase,
  // for example, gives a null tcpEvent, calls nothing above and is logged here.
  if (!tcpEvent && tmpMsg.msgID != MsgId(NetEvent::ConnectToLoginServer) &&
      tmpMsg.msgID != MsgId(NetEvent::ConnectToGameServer)) {
    engine::log::Error("msgid == {} needs a MsgTcpEvent, dropped", tmpMsg.msgID);
  }
}

}  // namespace net

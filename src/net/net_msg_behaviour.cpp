/*
 * Queues received messages and connection errors, and each frame hands them to one of three script
 * functions chosen by code. Awake makes this component's queue the current one; Update drains it
 * and then reports what was dropped; OnDestroy logs the remaining drops, releases the script and
 * withdraws the queue.
 */
#include "net/net_msg_behaviour.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/text_asset.h"

namespace net {

NetMsgBehaviour::NetMsgBehaviour()
    : ScriptCarrier(0, kHandlerNames), msgList_(std::make_shared<MsgQueue>()) {}

NetMsgBehaviour::~NetMsgBehaviour() {
  MsgQueue::ClearCurrent(msgList_.get());
  // Another component may have taken over instance_ by now, and its pointer must stay.
  if (instance_ == this) instance_ = nullptr;
}

void NetMsgBehaviour::Awake() {
  instance_ = this;
  MsgQueue::SetCurrent(msgList_);
  BindScript();
}

void NetMsgBehaviour::Update() {
  lua::TickClass<NetMsgBehaviour>();
  Deliver();
  ReportDrops(false);
}

void NetMsgBehaviour::Deliver() {
  msgList_->Drain([this](const MsgInfo& m) {
    if (const ScriptHandler& handler = HandlerFor(m.code))
      handler(m.msgType, m.moduleID, m.msgID, std::span<const std::uint8_t>(m.content));
  });
}

const NetMsgBehaviour::ScriptHandler& NetMsgBehaviour::HandlerFor(std::int32_t code) {
  // The network error code is tested first because it is non-zero too and would otherwise go to
  // errorMsg.
  const auto handler = code == MsgInfo::kNetworkErrorCode ? kNetworkMsg : (code == 0 ? kRecvMsg : kErrorMsg);
  const ScriptHandler& function = script_.Callback(handler);
  if (!function && ++dropped_[handler] == 1) {
    // The first drop is logged right here, so it is marked as reported: after five drops the next
    // report says 4 more, 5 in all.
    droppedReported_[handler] = 1;
    engine::log::Warning(
        "NetMsgBehaviour: the network script has no {}; its entries are dropped (counted "
        "from here on)",
        kHandlerNames[handler]);
  }
  return function;
}

void NetMsgBehaviour::ReportDrops(bool force) {
  const float now = lua::EngineTime();
  if (!force && now - lastDropReport_ < kDropReportInterval) return;
  // Set even when nothing is logged below, so a drop just after this check waits for the next
  // interval.
  lastDropReport_ = now;
  for (std::size_t i = 0; i < kHandlerCount; ++i) {
    if (dropped_[i] == droppedReported_[i]) continue;
    engine::log::Warning("NetMsgBehaviour: {} more entries dropped for want of {} ({} in all)",
                         dropped_[i] - droppedReported_[i], kHandlerNames[i], dropped_[i]);
    droppedReported_[i] = dropped_[i];
  }
}

void NetMsgBehaviour::OnDestroy() {
  ReportDrops(true);
  ReleaseScript();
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

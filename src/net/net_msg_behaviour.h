#pragma once
// Hands received game messages and connection errors to the network script, once per frame on the main
// thread: code 0 to "recvMsg", -1 (a connection error) to "networkMsg", any other code to "errorMsg",
// each called with (type, module ID, message ID, content bytes).
//
// The queue is a MsgQueue shared with the socket workers (see msg_queue.h). A delivery pass drains every
// entry queued so far and calls the script without holding the queue's lock, so workers never wait for a
// script and a script may push from inside its functions (that entry arrives with the next frame). The
// queue also carries the Lua events the workers raise, which the pass sends on the bus in their place. A
// script function that fails ends the pass: the entries already delivered stay delivered, the failing one
// counts as delivered, and the rest stay queued for the next frame. Delivering is also what lets a
// connection held back by a full queue receive again.
//
// An entry whose function the script lacks is dropped. The first drop for each missing function is
// logged at once as a warning; the later ones are counted, and the count is logged when the component
// goes, and while drops go on, at most once a minute of engine time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/component.h"
#include "engine/registry.h"
#include "lua/script_carrier.h"
#include "net/msg_queue.h"
#include "script/function.h"
#include "script/table.h"

namespace net {

// recvMsg, errorMsg and networkMsg(type, module ID, message ID, content bytes).
using NetHandlerSignature = void(std::int32_t, std::int32_t, std::int32_t, std::span<const std::uint8_t>);

class NetMsgBehaviour : public lua::ScriptCarrier<NetMsgBehaviour, engine::Component, NetHandlerSignature,
                                                  NetHandlerSignature, NetHandlerSignature> {
  ENGINE_COMPONENT(NetMsgBehaviour)
  using ScriptHandler = script::Function<NetHandlerSignature>;
  // In the order of kHandlerNames.
  enum Handler : std::size_t { kRecvMsg, kErrorMsg, kNetworkMsg, kHandlerCount };
  static constexpr std::array<const char*, kHandlerCount> kHandlerNames = {"recvMsg", "errorMsg",
                                                                           "networkMsg"};

 public:
  // The live component, or nullptr.
  static NetMsgBehaviour* Instance() { return instance_; }

  NetMsgBehaviour();
  ~NetMsgBehaviour() override;
  auto InjectionLists() { return std::tie(); }

  // Becomes the live component and the workers' queue, then binds the script (it calls no hooks).
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void PushMsg(std::int32_t msgType, std::int32_t moduleID, std::int32_t msgID, std::int32_t code,
               const std::uint8_t* content, std::size_t contentLength);
  void OnNetworkError(std::string_view data);
  const std::shared_ptr<MsgQueue>& Queue() const { return msgList_; }

 private:
  void Deliver();
  // The handler of an entry with `code`; when the script lacks it, the drop is counted (and the first one
  // logged).
  const ScriptHandler& HandlerFor(std::int32_t code);
  // Logs the drops counted since the last report; `force` skips the once-a-minute limit.
  void ReportDrops(bool force);

  static constexpr float kDropReportInterval = 60.0f;
  static inline NetMsgBehaviour* instance_ = nullptr;
  std::shared_ptr<MsgQueue> msgList_;
  std::array<std::uint64_t, kHandlerCount> dropped_{};          // every drop, per missing handler
  std::array<std::uint64_t, kHandlerCount> droppedReported_{};  // of those, already logged
  float lastDropReport_ = 0.0f;
};

}  // namespace net

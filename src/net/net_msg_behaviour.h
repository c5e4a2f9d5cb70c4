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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/component.h"
#include "engine/registry.h"
#include "net/msg_queue.h"
#include "script/function.h"
#include "script/table.h"

namespace net {

class NetMsgBehaviour : public engine::Component {
  ENGINE_COMPONENT(NetMsgBehaviour)

 public:
  static constexpr float GCInterval = 1.0f;
  static inline float lastGCTime = 0.0f;

  // The live component, or nullptr.
  static NetMsgBehaviour* Instance() { return instance_; }

  engine::TextAssetRef luaScript;
  script::Table scriptEnv;

  NetMsgBehaviour();
  ~NetMsgBehaviour() override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void PushMsg(std::int32_t msgType, std::int32_t moduleID, std::int32_t msgID, std::int32_t code,
               const std::uint8_t* content, std::size_t contentLength);
  void OnNetworkError(std::string_view data);
  const std::shared_ptr<MsgQueue>& Queue() const { return msgList_; }

 private:
  using HandlerSignature = void(std::int32_t, std::int32_t, std::int32_t, std::span<const std::uint8_t>);
  using ScriptHandler = script::Function<HandlerSignature>;
  void Deliver();

  static inline NetMsgBehaviour* instance_ = nullptr;
  std::shared_ptr<MsgQueue> msgList_;
  ScriptHandler networkMsg_;
  ScriptHandler recvMsg_;
  ScriptHandler errorMsg_;
};

}  // namespace net

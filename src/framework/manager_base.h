#pragma once
// The listener lists of one manager and their synchronous delivery.
//
// For every message ID the manager keeps a singly linked list of EventNodes in registration order and
// owns the nodes. A send delivers to every listener of the ID before it returns.
//
// Changes during a delivery. A listener may register or unregister (itself or others) from inside its
// ProcessEvent. While any delivery of this manager is running, an unregistered node is not freed: its
// data is cleared and it stays linked, so the running delivery can still follow its next link; nodes so
// retired are unlinked and freed when the outermost delivery of this manager returns. Hence:
//   - a listener removed before the delivery reached it does not receive that message;
//   - a listener registered during a delivery is linked at the tail and receives that same message when
//     the delivery reaches it (and so does one removed and registered again: at its new place);
//   - a listener removed after it was called has no effect on the running delivery.
// An ID whose list holds only retired nodes counts as absent (no listeners) for every operation.
//
// Main thread only; the bus holds no lock.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "framework/event_node.h"
#include "framework/id_table.h"
#include "framework/mono_base.h"

namespace framework {

class ManagerBase : public MonoBase {
  ENGINE_COMPONENT(ManagerBase)

 public:
  ManagerBase();
  ~ManagerBase() override;

  // Registers mono for every ID of msgs, in order, one new node per ID. There is no duplicate test:
  // registering twice for an ID delivers every such message twice.
  void RegistMsg(MonoBase* mono, std::span<const std::uint16_t> msgs);
  void RegistMsg(MonoBase* mono, std::initializer_list<std::uint16_t> msgs) {
    RegistMsg(mono, std::span<const std::uint16_t>(msgs.begin(), msgs.size()));
  }
  // Appends one node (made with new; the manager takes ownership) to the list of id.
  void RegistMsg(std::uint16_t id, EventNode* node);

  // Removes mon from the list of every ID of msgs, in order.
  void UnRegistMsg(MonoBase* mon, std::span<const std::uint16_t> msgs);
  void UnRegistMsg(MonoBase* mon, std::initializer_list<std::uint16_t> msgs) {
    UnRegistMsg(mon, std::span<const std::uint16_t>(msgs.begin(), msgs.size()));
  }
  // Removes the first node of id whose data is mon. Warns "not contain id ==<id>" when id has no list, and
  // the same when its list does not hold mon (nothing changes then).
  void UnRegistMsg(std::uint16_t id, MonoBase* mon);

  // Delivers to the list of tmpMsg.msgID; with no listener logs "msg not contain msgid == <id>" and
  // "msg manager== <owning manager>" as errors and drops the message.
  void ProcessEvent(MsgBase& tmpMsg) override;

  // Delivers here when the ID is this manager's, otherwise hands it to the router. The base, which
  // owns no range, delivers everything it is given.
  virtual void SendMsg(MsgBase& msg);

  // Listeners (nodes) currently registered for id.
  std::size_t ListenerCount(std::uint16_t id) const;
  bool HasListeners(std::uint16_t id) const { return ListenerCount(id) > 0; }

 protected:
  // ProcessEvent without the virtual hop, for the managers' own SendMsg. Inline: it is the whole cost of
  // a send besides the listeners' calls.
  void Deliver(MsgBase& msg) {
    EventNode* head = eventTree_.Find(msg.msgID);
    if (!head || !head->data) [[unlikely]] {
      DeliverFromRetiredHead(msg, head);
      return;
    }
    DeliverFrom(msg, head);
  }

 private:
  friend class MonoBase;
  // Counts the deliveries of this manager on the stack and frees retired nodes when the outermost one
  // ends, also when a listener throws.
  class DeliveryScope {
   public:
    explicit DeliveryScope(ManagerBase& manager) : manager_(manager) { ++manager_.deliveryDepth_; }
    ~DeliveryScope() {
      if (--manager_.deliveryDepth_ == 0 && !manager_.retiredIds_.empty()) [[unlikely]]
        manager_.FreeRetired();
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

   private:
    ManagerBase& manager_;
  };

  void DeliverFrom(MsgBase& msg, EventNode* head) {
    DeliveryScope scope(*this);
    // next is read after the call has returned; no node is freed while the scope lives, so that read is
    // safe whatever the listener did to the lists.
    for (EventNode* node = head; node; node = node->next) {
      if (MonoBase* listener = node->data) listener->ProcessEvent(msg);
    }
  }
  // The rare start: no list, or (only during a delivery) a list that begins with retired nodes.
  void DeliverFromRetiredHead(MsgBase& msg, EventNode* head);

  // Takes a destroyed listener off every live manager.
  static void ForgetListener(MonoBase* mono);
  // Unlinks node (prev is its predecessor, or nullptr for the head) and frees it, or retires it when a
  // delivery is running.
  void Remove(std::uint16_t id, EventNode* prev, EventNode* node);
  void RemoveAll(MonoBase* mono);
  void FreeRetired() noexcept;

  IdTable eventTree_;                      // ID -> head of its list; owns the nodes
  unsigned deliveryDepth_ = 0;             // deliveries of this manager on the stack
  std::vector<std::uint16_t> retiredIds_;  // IDs whose lists hold retired nodes
};

}  // namespace framework

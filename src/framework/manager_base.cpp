#include "framework/manager_base.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/log.h"

namespace framework {
namespace {

// Every manager alive, so that a listener destroyed while registered can be taken off all of them.
std::vector<ManagerBase*>& LiveManagers() {
  static std::vector<ManagerBase*> managers;
  return managers;
}

std::string OwnerText(std::uint16_t id) {
  ManagerID owner = ManagerOf(id);
  std::string_view name = ManagerIDName(owner);
  return name.empty() ? std::to_string(static_cast<std::int32_t>(owner)) : std::string(name);
}

}  // namespace

ManagerBase::ManagerBase() {
  LiveManagers().push_back(this);
}

ManagerBase::~ManagerBase() {
  auto& live = LiveManagers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // The listeners may already be gone (the engine frees a scene in any order), so only the nodes are
  // touched here.
  eventTree_.ForEach([](std::uint16_t, EventNode*& head) {
    while (head)
      delete std::exchange(head, head->next);
  });
}

void ManagerBase::RegistMsg(MonoBase* mono, std::span<const std::uint16_t> msgs) {
  for (std::uint16_t id : msgs)
    RegistMsg(id, new EventNode(mono));
}

void ManagerBase::RegistMsg(std::uint16_t id, EventNode* node) {
  if (!node) return;
  if (!node->data) {
    delete node;
    engine::log::Error("regist msg without a listener, id == {}", id);
    return;
  }
  node->next = nullptr;
  ++node->data->busNodes_;
  EventNode*& head = eventTree_.Slot(id);
  if (!head) {
    head = node;
    return;
  }
  // Retired nodes stay linked during a delivery; walking past them keeps the new node reachable from
  // the node being delivered to.
  EventNode* tail = head;
  while (tail->next)
    tail = tail->next;
  tail->next = node;
}

void ManagerBase::UnRegistMsg(MonoBase* mon, std::span<const std::uint16_t> msgs) {
  for (std::uint16_t id : msgs)
    UnRegistMsg(id, mon);
}

void ManagerBase::UnRegistMsg(std::uint16_t id, MonoBase* mon) {
  if (mon) {
    EventNode* prev = nullptr;
    for (EventNode* node = eventTree_.Find(id); node; prev = node, node = node->next) {
      if (node->data == mon) {
        Remove(id, prev, node);
        return;
      }
    }
  }
  engine::log::Warning("not contain id =={}", id);
}

void ManagerBase::Remove(std::uint16_t id, EventNode* prev, EventNode* node) {
  --node->data->busNodes_;
  if (deliveryDepth_ > 0) {
    node->data = nullptr;
    retiredIds_.push_back(id);
    return;
  }
  // Unlinking the only node of a list empties its head, which removes the ID.
  (prev ? prev->next : eventTree_.Slot(id)) = node->next;
  delete node;
}

void ManagerBase::RemoveAll(MonoBase* mono) {
  std::vector<std::uint16_t> ids;
  eventTree_.ForEach([&](std::uint16_t id, EventNode*& head) {
    for (EventNode* node = head; node; node = node->next) {
      if (node->data == mono) {
        ids.push_back(id);
        break;
      }
    }
  });
  for (std::uint16_t id : ids) {
    // Removing a head rewrites the map entry, so each removal starts again from the current head.
    for (;;) {
      EventNode* prev = nullptr;
      EventNode* node = eventTree_.Find(id);
      while (node && node->data != mono)
        prev = std::exchange(node, node->next);
      if (!node) break;
      Remove(id, prev, node);
    }
  }
}

void ManagerBase::FreeRetired() noexcept {
  std::sort(retiredIds_.begin(), retiredIds_.end());
  retiredIds_.erase(std::unique(retiredIds_.begin(), retiredIds_.end()), retiredIds_.end());
  for (std::uint16_t id : retiredIds_) {
    if (!eventTree_.Find(id)) continue;
    // Unlinking every node of a list empties its head, which removes the ID.
    EventNode** link = &eventTree_.Slot(id);
    while (EventNode* node = *link) {
      if (node->data) {
        link = &node->next;
      } else {
        *link = node->next;
        delete node;
      }
    }
  }
  retiredIds_.clear();
}

void ManagerBase::ForgetListener(MonoBase* mono) {
  // Copied because a removal never adds or drops managers, but keeps this loop independent of that.
  std::vector<ManagerBase*> live = LiveManagers();
  for (ManagerBase* manager : live) {
    if (mono->busNodes_ == 0) return;
    if (manager != mono) manager->RemoveAll(mono);
  }
}

std::size_t ManagerBase::ListenerCount(std::uint16_t id) const {
  std::size_t count = 0;
  for (const EventNode* node = eventTree_.Find(id); node; node = node->next)
    count += node->data != nullptr;
  return count;
}

void ManagerBase::ProcessEvent(MsgBase& tmpMsg) {
  Deliver(tmpMsg);
}

void ManagerBase::SendMsg(MsgBase& msg) {
  Deliver(msg);
}

void ManagerBase::DeliverFromRetiredHead(MsgBase& msg, EventNode* head) {
  while (head && !head->data)
    head = head->next;
  if (head) {
    DeliverFrom(msg, head);
    return;
  }
  engine::log::Error("msg not contain msgid == {}", msg.msgID);
  engine::log::Error("msg manager== {}", OwnerText(msg.msgID));
}

}  // namespace framework

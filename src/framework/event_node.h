#pragma once
// One entry of a manager's listener list for one message ID.

namespace framework {

class MonoBase;

struct EventNode {
  // The registered component; not owned (it belongs to its scene object). A node taken off its list
  // while a delivery is running keeps its place with data set to nullptr until the delivery ends.
  MonoBase* data = nullptr;
  EventNode* next = nullptr;

  explicit EventNode(MonoBase* mono) : data(mono) {}
};

}  // namespace framework

#pragma once
// The bus listener of the network requests: turns the five NetEvent messages of the scripts into calls
// of the network manager.

#include "framework/component_bases.h"

namespace net {

class Tcp : public framework::NetBase {
  ENGINE_COMPONENT(Tcp)

 public:
  void Awake() override;
  void ProcessEvent(framework::MsgBase& tmpMsg) override;
};

}  // namespace net

#pragma once
// A component that can receive bus messages.

#include <cstdint>

#include "engine/component.h"
#include "framework/msg_base.h"

namespace framework {

class ManagerBase;

class MonoBase : public engine::Component {
  ENGINE_COMPONENT(MonoBase)

 public:
  // Called by a manager, synchronously inside the sender's SendMsg, for every message of an ID this
  // component registered for.
  virtual void ProcessEvent(MsgBase& tmpMsg) = 0;

  // A listener that is destroyed while still registered (a subclass may replace the unregistering
  // OnDestroy of the component bases) is taken off every live manager here, so no list keeps a node
  // that points at freed memory.
  ~MonoBase() override;

 private:
  friend class ManagerBase;
  std::uint32_t busNodes_ = 0;  // nodes naming this component in some manager's lists
};

}  // namespace framework

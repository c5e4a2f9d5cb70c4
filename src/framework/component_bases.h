#pragma once
// The listener bases, one per manager. A subclass usually sets msgIDs when it wakes (IDs of its own
// manager's range), calls RegistSelf(this), and overrides ProcessEvent with a switch on msgID. Its sends
// enter the bus at its own manager.

#include <cstdint>
#include <vector>

#include "framework/managers.h"
#include "framework/mono_base.h"

namespace framework {

namespace detail {
// "<Manager> not ready, <what> dropped, msgid == <id>"
void LogNoManager(ManagerID id, const char* what, std::uint16_t msgID);
}  // namespace detail

template <class Manager, ManagerID Range>
class BusListener : public MonoBase {
 public:
  // The IDs RegistSelf registers; empty until a subclass sets it.
  std::vector<std::uint16_t> msgIDs;

  void RegistSelf(MonoBase* mon) {
    if (Manager* manager = Manager::Instance()) {
      manager->RegistMsg(mon, msgIDs);
    } else if (!msgIDs.empty()) {
      detail::LogNoManager(Range, "registration", msgIDs.front());
    }
  }
  // Quiet when the manager is already gone: at the end of a scene the order of destruction is free.
  void UnRegistSelf(MonoBase* mon) {
    if (Manager* manager = Manager::Instance()) manager->UnRegistMsg(mon, msgIDs);
  }
  void SendMsg(MsgBase& msg) {
    if (Manager* manager = Manager::Instance()) {
      manager->SendMsg(msg);
    } else {
      detail::LogNoManager(Range, "msg", msg.msgID);
    }
  }

  void ProcessEvent(MsgBase&) override {}

  // Unregisters when msgIDs is set. A subclass that overrides this replaces that step.
  void OnDestroy() override {
    if (!msgIDs.empty()) UnRegistSelf(this);
  }
};

class GameBase : public BusListener<GameManager, ManagerID::GameManager> {
  ENGINE_COMPONENT(GameBase)
};
class UIBase : public BusListener<UIManager, ManagerID::UIManager> {
  ENGINE_COMPONENT(UIBase)
};
class AudioBase : public BusListener<AudioManager, ManagerID::AudioManager> {
  ENGINE_COMPONENT(AudioBase)
};
class AssetBase : public BusListener<AssetManager, ManagerID::AssetManager> {
  ENGINE_COMPONENT(AssetBase)
};
class NetBase : public BusListener<NetManager, ManagerID::NetManager> {
  ENGINE_COMPONENT(NetBase)
};
class LuaBase : public BusListener<LuaManager, ManagerID::LuaManager> {
  ENGINE_COMPONENT(LuaBase)
};

}  // namespace framework

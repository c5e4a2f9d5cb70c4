#pragma once
// The router of the bus and the component that brings it up.
//
// When it wakes (it must be the first component of the system in the first scene): it sets Instance,
// creates the Session and the one Lua environment (script::MainEnv; a later MsgCenter finds it made and
// leaves it as it is), then attaches the six managers to its own object in
// the order UIManager, AssetManager, AudioManager, GameManager, NetManager, LuaManager. Each manager
// wakes at once and sets its own Instance.

#include <functional>

#include "engine/component.h"
#include "engine/game_object.h"
#include "framework/events.h"
#include "framework/manager_base.h"
#include "framework/msg_base.h"

namespace framework {

class MsgCenter : public engine::Component {
  ENGINE_COMPONENT(MsgCenter)

 public:
  // Adds a manager component to the object and returns it.
  using Factory = std::function<ManagerBase*(engine::GameObject&)>;

  ~MsgCenter() override;

  // The router, or nullptr before it woke and after it was destroyed.
  static MsgCenter* Instance();

  // Same as AnaysisMsg.
  void SendMsg(MsgBase& tmpMsg);
  // Calls SendMsg of the manager owning tmpMsg.msgID; IDs of 18000 and above are dropped without a log.
  void AnaysisMsg(MsgBase& tmpMsg);

  // Replaces how the manager of one range is attached (a module deriving its own manager installs it
  // before the first scene loads). An empty factory restores the framework's own manager.
  static void SetManagerFactory(ManagerID id, Factory factory);

  void Awake() override;
};

}  // namespace framework

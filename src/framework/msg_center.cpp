/*
 * Brings up the bus and routes each message to the manager that owns its ID. Awake publishes the
 * router, prepares the session and Lua environment, then attaches the managers, using an installed
 * factory where there is one. Later sends look up the owner's current Instance, so a manager that
 * is absent costs a logged drop and not a crash.
 */
#include "framework/msg_center.h"

#include <array>
#include <utility>

#include "engine/log.h"
#include "framework/managers.h"
#include "framework/session.h"
#include "script/main_env.h"

namespace framework {
namespace {

MsgCenter* instance = nullptr;

// Turns a range start into an array index: 9000 / 3000 = 3.
std::size_t Slot(ManagerID id) {
  return static_cast<std::size_t>(id) / FrameTools::MsgSpan;
}

// A function-local static is built on first use, so a factory can be installed before any
// MsgCenter exists.
std::array<MsgCenter::Factory, 6>& Factories() {
  static std::array<MsgCenter::Factory, 6> factories;
  return factories;
}

template <class M>
ManagerBase* AttachManager(engine::GameObject& object, ManagerID id) {
  // Factories are read only here, so one installed after Awake has no effect on managers already
  // attached.
  const auto& factory = Factories()[Slot(id)];
  ManagerBase* manager = factory ? factory(object) : object.AddComponent<M>();
  if (!manager) engine::log::Error("{} could not be attached", ManagerIDName(id));
  return manager;
}

// The manager finds the ID in its own range and delivers it, so the message does not come back to
// the router.
template <class M>
void Forward(M* manager, MsgBase& msg) {
  if (manager) {
    manager->SendMsg(msg);
  } else {
    engine::log::Error("{} not ready, msg dropped, msgid == {}", M::kTypeName, msg.msgID);
  }
}

}  // namespace

MsgCenter::~MsgCenter() {
  // A newer MsgCenter may have taken over the pointer; destroying the older one must not clear it.
  if (instance == this) instance = nullptr;
}

MsgCenter* MsgCenter::Instance() {
  return instance;
}

void MsgCenter::SetManagerFactory(ManagerID id, Factory factory) {
  std::size_t slot = Slot(id);
  // The remainder test refuses an ID inside a range: 9001 also gives slot 3 but leaves 1. The slot
  // test keeps 18000, slot 6, out of the six-element array.
  if (slot >= Factories().size() || static_cast<std::int32_t>(id) % FrameTools::MsgSpan != 0) {
    engine::log::Error("no manager range {}", static_cast<std::int32_t>(id));
    return;
  }
  Factories()[slot] = std::move(factory);
}

void MsgCenter::Awake() {
  instance = this;
  engine::log::Info("MsgCenter ready");
  Session::Instance();
  script::MainEnv::Open();  // a later MsgCenter finds it open and leaves it to the scripts bound in it
  engine::GameObject& object = *GetGameObject();
  AttachManager<UIManager>(object, ManagerID::UIManager);
  AttachManager<AssetManager>(object, ManagerID::AssetManager);
  AttachManager<AudioManager>(object, ManagerID::AudioManager);
  AttachManager<GameManager>(object, ManagerID::GameManager);
  AttachManager<NetManager>(object, ManagerID::NetManager);
  AttachManager<LuaManager>(object, ManagerID::LuaManager);
  engine::log::Info("bus ready");
}

void MsgCenter::SendMsg(MsgBase& tmpMsg) {
  AnaysisMsg(tmpMsg);
}

void MsgCenter::AnaysisMsg(MsgBase& tmpMsg) {
  switch (tmpMsg.GetManager()) {
    case ManagerID::GameManager:
      return Forward(GameManager::Instance(), tmpMsg);
    case ManagerID::UIManager:
      return Forward(UIManager::Instance(), tmpMsg);
    case ManagerID::AudioManager:
      return Forward(AudioManager::Instance(), tmpMsg);
    case ManagerID::AssetManager:
      return Forward(AssetManager::Instance(), tmpMsg);
    case ManagerID::NetManager:
      return Forward(NetManager::Instance(), tmpMsg);
    case ManagerID::LuaManager:
      return Forward(LuaManager::Instance(), tmpMsg);
  }
  // 18000 and above: no manager owns the ID.
}

}  // namespace framework

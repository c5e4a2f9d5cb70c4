/*
 * Binds the managers and MsgCenter for scripts. Managers with a name registry get its three
 * methods as well as Instance, the others Instance alone, and sending is bound once on
 * ManagerBase.
 */
#include "framework/lua_bindings.h"
#include "framework/managers.h"
#include "framework/msg_center.h"
#include "script/class.h"

namespace framework {

namespace {

template <class T>
script::Class<T>& Manager(script::Class<T>& type) {
  // Bound as a getter because the pointer changes: it is nullptr until the manager wakes and again
  // after it is destroyed.
  return type.StaticProperty("Instance", [] { return T::Instance(); });
}

// T must derive from NamedRangeManager, whose GetGameObject(name) hides the component's method of
// that name.
template <class T>
void BindNamed(const char* name) {
  script::Class<T> type(name);
  Manager(type)
      .Method("GetGameObject", &T::GetGameObject)
      .Method("RegisterGameObject", &T::RegisterGameObject)
      .Method("UnRegistGameObject", &T::UnRegistGameObject);
}

template <class T>
void BindPlain(const char* name) {
  script::Class<T> type(name);
  Manager(type);
}

}  // namespace

void BindManagers() {
  // SendMsg is virtual, so a call through this binding still runs the range test of the actual
  // manager.
  script::Class<ManagerBase>("ManagerBase")
      .Method("SendMsg", &ManagerBase::SendMsg)
      .Method("HasListeners", &ManagerBase::HasListeners);
  BindNamed<GameManager>("GameManager");
  BindPlain<UIManager>("UIManager");
  BindPlain<AudioManager>("AudioManager");
  BindNamed<AssetManager>("AssetManager");
  BindPlain<NetManager>("NetManager");
  BindNamed<LuaManager>("LuaManager");
  script::Class<MsgCenter>("MsgCenter")
      .StaticProperty("Instance", [] { return MsgCenter::Instance(); })
      .Method("SendMsg", &MsgCenter::SendMsg)
      .Method("AnaysisMsg", &MsgCenter::AnaysisMsg);
}

}  // namespace framework

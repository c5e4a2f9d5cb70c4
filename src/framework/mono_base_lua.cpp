/*
 * Binds the listener base classes for scripts, with one template giving each of the six the same
 * msgIDs field and SendMsg method.
 */
#include "framework/component_bases.h"
#include "framework/lua_bindings.h"
#include "framework/mono_base.h"
#include "script/class.h"

namespace framework {

namespace {

template <class T>
void BindListenerBase(const char* name) {
  // A type bound here needs an accessible msgIDs field and a SendMsg that accepts a MsgBase&.
  script::Class<T>(name).Field("msgIDs", &T::msgIDs).Method("SendMsg", [](T& self, MsgBase& msg) {
    self.SendMsg(msg);
  });
}

}  // namespace

void BindMonoBase() {
  script::Class<MonoBase>("MonoBase").Method("ProcessEvent", &MonoBase::ProcessEvent);
  BindListenerBase<GameBase>("GameBase");
  BindListenerBase<UIBase>("UIBase");
  BindListenerBase<AudioBase>("AudioBase");
  BindListenerBase<AssetBase>("AssetBase");
  BindListenerBase<NetBase>("NetBase");
  BindListenerBase<LuaBase>("LuaBase");
}

}  // namespace framework

/*
 * Wires the network module up in three steps: component types go into the engine's registry,
 * MsgCenter receives a factory for the network range's manager, and the binding functions run. The
 * manager itself is not created here but when the factory is called.
 */
#include "net/register.h"

#include "engine/registry_builder.h"
#include "framework/component_bases.h"
#include "framework/msg_center.h"
#include "net/lua_bindings.h"
#include "net/net_manager.h"
#include "net/net_msg_behaviour.h"
#include "net/net_tool.h"
#include "net/protocol_behaviour.h"
#include "net/tcp.h"

namespace net {

void RegisterComponents() {
  auto& registry = engine::ComponentRegistry::Instance();
  // Same names as the framework's manager and its placeholder Tcp: these replace them.
  registry.Register<NetManager>().Base<framework::ManagerBase>().Base<framework::MonoBase>();
  registry.Register<Tcp>().Base<framework::NetBase>().Base<framework::MonoBase>();
  registry.Register<NetMsgBehaviour>().Field("luaScript", &NetMsgBehaviour::luaScript);
  registry.Register<ProtocolBehaviour>().Field("luaScript", &ProtocolBehaviour::luaScript);
  // Field pairs a text name with a member pointer, so renaming the C++ member leaves the
  // registered name unchanged.
  registry.Register<NetTool>().Field("selfObj", &NetTool::selfObj);
  framework::MsgCenter::SetManagerFactory(framework::ManagerID::NetManager,
                                          [](engine::GameObject& object) -> framework::ManagerBase* {
                                            return object.AddComponent<NetManager>();
                                          });
  RegisterLuaBindings();
}

// Covers more than the registered components, U3DUtil for example; a newly bound class needs its
// own call here.
void RegisterLuaBindings() {
  BindMsgTcpEvent();
  BindNetManager();
  BindNetMsgBehaviour();
  BindProtocolBehaviour();
  BindNetTool();
  BindU3DUtil();
  BindBot();
}

}  // namespace net

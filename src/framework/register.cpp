#include "framework/register.h"

#include "engine/registry_builder.h"
#include "framework/component_bases.h"
#include "framework/managers.h"
#include "framework/msg_center.h"
#include "framework/placeholders.h"
#include "framework/start_up.h"

namespace framework {
namespace {

template <class T, class Base>
void RegisterListener(engine::ComponentRegistry& registry) {
  registry.Register<T>().template Base<Base>().template Base<MonoBase>();
}

template <class Base, class... T>
void RegisterListeners(engine::ComponentRegistry& registry) {
  (RegisterListener<T, Base>(registry), ...);
}

// A placeholder goes in only while its name is free: the module that owns the real component may have
// registered it already, and a later registration of the name replaces the placeholder anyway.
template <class T, class... Bases>
void RegisterPlaceholder(engine::ComponentRegistry& registry) {
  if (registry.Find(T::kTypeName)) return;
  [[maybe_unused]] auto builder = registry.Register<T>();
  (builder.template Base<Bases>(), ...);
}

}  // namespace

void RegisterComponents() {
  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<MonoBase>();
  registry.Register<ManagerBase>().Base<MonoBase>();
  RegisterListeners<ManagerBase, GameManager, UIManager, AudioManager, AssetManager, NetManager, LuaManager>(
      registry);
  registry.Register<MsgCenter>();

  RegisterListeners<MonoBase, GameBase, UIBase, AudioBase, AssetBase, NetBase, LuaBase>(registry);

  RegisterListener<MainOthers, UIBase>(registry);
  registry.Register<Load>().Base<UIBase>().Base<MonoBase>().Field("RootObj", &Load::RootObj);

  RegisterPlaceholder<placeholder::ILoaderManager>(registry);
  RegisterPlaceholder<placeholder::NativeResLoader, AssetBase, MonoBase>(registry);
  RegisterPlaceholder<placeholder::Tcp, NetBase, MonoBase>(registry);
  RegisterPlaceholder<placeholder::AudioController, AudioBase, MonoBase>(registry);
}

}  // namespace framework

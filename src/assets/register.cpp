/*
 * Adds ILoaderManager and NativeResLoader to the shared component registry, the latter together
 * with the two framework types it derives from.
 */
#include "assets/register.h"

#include "assets/iloader_manager.h"
#include "assets/native_res_loader.h"
#include "engine/registry_builder.h"
#include "framework/mono_base.h"

namespace assets {

void RegisterComponents() {
  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<ILoaderManager>();
  registry.Register<NativeResLoader>().Base<framework::AssetBase>().Base<framework::MonoBase>();
}

}  // namespace assets

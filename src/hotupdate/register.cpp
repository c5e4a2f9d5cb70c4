#include "hotupdate/register.h"

#include "engine/registry_builder.h"
#include "hotupdate/hot_update_tool.h"

namespace hotupdate {

void RegisterComponents() {
  engine::ComponentRegistry::Instance().Register<HotUpdateTool>();
  BindHotUpdateTool();
}

}  // namespace hotupdate

/*
 * Registers the two component types with the engine, then runs the binding functions that expose
 * this folder's classes to Lua.
 */
#include "hotupdate/register.h"

#include "engine/registry_builder.h"
#include "hotupdate/hot_update_tool.h"
#include "hotupdate/path_tools.h"

namespace hotupdate {

void RegisterComponents() {
  engine::ComponentRegistry::Instance().Register<HotUpdateTool>();
  engine::ComponentRegistry::Instance().Register<ConstValue>();
  BindHotUpdateTool();
  BindPathTools();
  BindCalculateTools();
}

}  // namespace hotupdate

#include "hotupdate/hot_update_tool.h"
#include "hotupdate/register.h"
#include "script/class.h"

namespace hotupdate {

void BindHotUpdateTool() {
  script::Class<HotUpdateTool>("HotUpdateTool")
      .Method("SaveLuaScript", &HotUpdateTool::SaveLuaScript)
      .Method("SaveConfig", &HotUpdateTool::SaveConfig)
      .Method("SavePb", &HotUpdateTool::SavePb)
      .Method("IsLuaCacheFinished", &HotUpdateTool::IsLuaCacheFinished)
      .Method("GetLuaScriptContent", &HotUpdateTool::GetLuaScriptContent)
      .Method("GetConfigContent", &HotUpdateTool::GetConfigContent)
      .Method("GetPbContent", &HotUpdateTool::GetPbContent)
      .Method("GetPbKeys", &HotUpdateTool::GetPbKeys)
      .Method("CheckInit", &HotUpdateTool::CheckInit)
      .Method("CacheLuaScript", &HotUpdateTool::CacheLuaScript);
}

}  // namespace hotupdate

/*
 * Exposes the platform word and folder functions to Lua as static calls, and the scene's
 * ConstValue through the static property Instance, which is evaluated on access; ResolveInside is
 * not bound for scripts.
 */
#include "hotupdate/path_tools.h"
#include "hotupdate/register.h"
#include "script/class.h"

namespace hotupdate {

void BindPathTools() {
  script::Class<IPathTools>("IPathTools")
      .Static("GetPlatformFolderName", &IPathTools::GetPlatformFolderName)
      .Static("GetAppFilePath", &IPathTools::GetAppFilePath)
      .Static("GetAssetBundlePath", &IPathTools::GetAssetBundlePath);
  script::Class<ConstValue>("ConstValue")
      .StaticProperty("Instance", [] { return ConstValue::Instance(); })
      .Property("PathformName", &ConstValue::PathformName)
      .Property("IsIOS", &ConstValue::IsIOS);
}

}  // namespace hotupdate

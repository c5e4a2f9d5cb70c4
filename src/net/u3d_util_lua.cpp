/*
 * Registers U3DUtil's static functions with the script layer under their C++ names, so scripts
 * need no instance to call them.
 */
#include "net/lua_bindings.h"
#include "net/u3d_util.h"
#include "script/class.h"

namespace net {

void BindU3DUtil() {
  script::Class<U3DUtil>("U3DUtil")
      .Static("SetDeviceID", &U3DUtil::SetDeviceID)
      .Static("GetDeviceID", &U3DUtil::GetDeviceID)
      .Static("SafeConvertToInt32", &U3DUtil::SafeConvertToInt32)
      .Static("TransStringToPathArr", &U3DUtil::TransStringToPathArr);
}

}  // namespace net

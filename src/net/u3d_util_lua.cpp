#include <optional>
#include <string>

#include "net/lua_bindings.h"
#include "net/u3d_util.h"
#include "script/class.h"

namespace net {

void BindU3DUtil() {
  script::Class<U3DUtil>("U3DUtil")
      .Static("SetDeviceID", &U3DUtil::SetDeviceID)
      .Static("GetDeviceID", &U3DUtil::GetDeviceID)
      // A missing text (nil) reads as the empty text: 0 and the empty list.
      .Static("SafeConvertToInt32",
              [](const std::optional<std::string>& text) {
                return U3DUtil::SafeConvertToInt32(text.value_or(""));
              })
      .Static("TransStringToPathArr", [](const std::optional<std::string>& text) {
        return U3DUtil::TransStringToPathArr(text.value_or(""));
      });
}

}  // namespace net

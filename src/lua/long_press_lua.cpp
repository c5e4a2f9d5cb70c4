/*
 * Lets scripts report presses through OnPress and reach the component's environment table as
 * scriptEnv.
 */
#include "engine/text_asset.h"
#include "lua/long_press.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

void BindLongPress() {
  script::Class<LongPress>("LongPress")
      .Method("OnPress", &LongPress::OnPress)
      .Property("scriptEnv", &LongPress::scriptEnv);
}

}  // namespace lua

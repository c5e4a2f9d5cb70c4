/*
 * Makes the component usable from Lua: a script can call OnEndDrag itself, which takes the same
 * path as the engine's notification, and can reach the component's scriptEnv.
 */
#include "engine/text_asset.h"
#include "lua/register.h"
#include "lua/scroll_rect_behaviour.h"
#include "script/class.h"

namespace lua {

void BindScrollRectBehaviour() {
  script::Class<ScrollRectBehaviour>("ScrollRectBehaviour")
      .Method("OnEndDrag", &ScrollRectBehaviour::OnEndDrag)
      .Property("scriptEnv", &ScrollRectBehaviour::scriptEnv);
}

}  // namespace lua

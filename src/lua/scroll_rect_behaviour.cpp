/*
 * Calls the script's onEndDrag, if bound, and sets durTime after the base Awake.
 */
#include "lua/scroll_rect_behaviour.h"

namespace lua {

void ScrollRectBehaviour::Awake() {
  ScriptCarrier::Awake();
  durTime = 2.0f;
}

void ScrollRectBehaviour::OnEndDrag() {
  if (const auto& onEndDrag = script_.Callback<kOnEndDrag>()) onEndDrag();
}

}  // namespace lua

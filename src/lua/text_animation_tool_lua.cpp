/*
 * Registers the roll component with scripts, exposing AddAction but not Format.
 */
#include "lua/register.h"
#include "lua/text_animation_tool.h"
#include "script/class.h"

namespace lua {

void BindTextAnimationTool() {
  script::Class<TextAnimationTool>("TextAnimationTool").Method("AddAction", &TextAnimationTool::AddAction);
}

}  // namespace lua

/*
 * Registers ClipboardTool with the script layer, with its copy operation as the one method.
 */
#include "lua/clipboard_tool.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

void BindClipboardTool() {
  script::Class<ClipboardTool>("ClipboardTool").Method("CopyToClipboard", &ClipboardTool::CopyToClipboard);
}

}  // namespace lua

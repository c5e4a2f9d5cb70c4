/*
 * Puts the text on the engine's clipboard, logs it and returns true unconditionally.
 */
#include "lua/clipboard_tool.h"

#include "engine/clipboard.h"
#include "engine/log.h"

namespace lua {

bool ClipboardTool::CopyToClipboard(const std::string& input) {
  engine::Clipboard::Set(input);
  engine::log::Info("clipboard tool copied: " + input);
  return true;
}

}  // namespace lua

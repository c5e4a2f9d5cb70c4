#pragma once
// Copies a text to the system clipboard for scripts and for HotUpdateTool's version panel. On a phone
// the application's shell does the copy; this platform's stand-in puts the text on the engine's
// clipboard and logs "clipboard tool copied: <text>" (only application addresses and codes the player
// chose to copy go through here, nothing secret). It reports true, as the phone's call does, without
// knowing more.

#include <string>

#include "engine/component.h"

namespace lua {

class ClipboardTool : public engine::Component {
  ENGINE_COMPONENT(ClipboardTool)

 public:
  bool CopyToClipboard(const std::string& input);
};

}  // namespace lua

/*
 * Passes text straight to and from the platform clipboard, keeping no copy.
 */
#include "engine/clipboard.h"

#include "platform/clipboard.h"

namespace engine {

void Clipboard::Set(std::string_view text) {
  platform::SetClipboardText(text);
}

std::string Clipboard::Get() {
  return platform::ClipboardText();
}

}  // namespace engine

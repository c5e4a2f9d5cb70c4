#pragma once
// The system clipboard. On a phone it is Android's ClipboardManager, reached through the activity's
// "DoClipboard" method over JNI; here, with no desktop to share it with, it is kept in memory for the
// process. Thread-safe.

#include <string>
#include <string_view>

namespace platform {

void SetClipboardText(std::string_view text);
std::string ClipboardText();

}  // namespace platform

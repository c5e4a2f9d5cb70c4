/*
 * Keeps one process-wide string behind a mutex; readers get their own copy, made under the lock,
 * never a reference.
 */
#include "platform/clipboard.h"

#include <mutex>

namespace platform {
namespace {

std::mutex clipboardMutex;  // guards clipboardText
std::string clipboardText;

}  // namespace

void SetClipboardText(std::string_view text) {
  std::lock_guard lock(clipboardMutex);
  clipboardText.assign(text);
}

std::string ClipboardText() {
  std::lock_guard lock(clipboardMutex);
  return clipboardText;
}

}  // namespace platform

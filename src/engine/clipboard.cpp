/*
 * Keeps one text for the whole process; Get returns a copy, so no caller reads the shared string
 * outside the lock.
 */
#include "engine/clipboard.h"

#include <mutex>

namespace engine {
namespace {

std::mutex clipboardMutex;  // guards clipboardText
std::string clipboardText;

}  // namespace

void Clipboard::Set(std::string_view text) {
  std::lock_guard lock(clipboardMutex);
  clipboardText.assign(text);
}

std::string Clipboard::Get() {
  std::lock_guard lock(clipboardMutex);
  return clipboardText;
}

}  // namespace engine

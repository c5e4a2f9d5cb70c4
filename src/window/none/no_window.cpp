// A build without SDL2: everything but the window works, and asking for one says why there is none.
#include "engine/log.h"
#include "window/window.h"

namespace window {

std::unique_ptr<Window> OpenWindow(const WindowOptions&) {
  engine::log::Error(
      "--window: the window is not available: this client was built without SDL2 "
      "(install libsdl2-dev and build again)");
  return nullptr;
}

bool WindowsAvailable() {
  return false;
}

}  // namespace window

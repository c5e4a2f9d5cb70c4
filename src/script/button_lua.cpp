/*
 * Registers the Button class for Lua: its click listeners, a Click method bound straight to the
 * engine's own, and the press position as a getter.
 */
#include "engine/button.h"
#include "script/class.h"
#include "script/engine_bindings.h"
#include "script/listeners.h"

namespace script {

void BindButton() {
  // interactable comes from the registry.
  Class<engine::Button>("Button")
      .Property("onClick",
                [](engine::Button& button) { return ListenersOf(button, &engine::Button::onClick); })
      .Method("Click", &engine::Button::Click)
      .Property("pressPosition", [](engine::Button& button) { return button.pressPosition; });
}

}  // namespace script

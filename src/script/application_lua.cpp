/*
 * Exposes quitting and two application events to Lua under the Application class. The event
 * properties hand over a lookup function instead of a callback list, so the current engine is
 * found when the lookup runs.
 */
#include "engine/application.h"
#include "engine/engine.h"
#include "script/class.h"
#include "script/engine_bindings.h"
#include "script/listeners.h"

namespace script {

void BindApplication() {
  // Quit without an argument exits with code 0.
  Class<ApplicationApi>("Application")
      .Static("Quit", [](std::optional<int> exitCode) { engine::QuitApplication(exitCode.value_or(0)); })
      // The app going to the background (true) and back (false), and the phone's back key.
      .StaticProperty("onPause",
                      [] {
                        return BoolEvent([]() -> engine::Callbacks<bool>* {
                          // With no engine current the lookup gives null rather than dereferencing
                          // it.
                          engine::Engine* running = engine::Engine::CurrentOrNull();
                          return running ? &running->UserInput().OnPause() : nullptr;
                        });
                      })
      .StaticProperty("onBack", [] {
        return Event([]() -> engine::Callbacks<>* {
          engine::Engine* running = engine::Engine::CurrentOrNull();
          return running ? &running->UserInput().OnBack() : nullptr;
        });
      });
}

}  // namespace script

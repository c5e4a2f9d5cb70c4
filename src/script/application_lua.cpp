/*
 * Gives scripts Application.Quit, which passes on their exit code, or 0 without one.
 */
#include "engine/application.h"
#include "script/class.h"
#include "script/engine_bindings.h"

namespace script {

void BindApplication() {
  Class<ApplicationApi>("Application").Static("Quit", [](std::optional<int> exitCode) {
    engine::QuitApplication(exitCode.value_or(0));
  });
}

}  // namespace script
